# Shared set-up of scripts/run and scripts/test: installs the Debian packages
# that are missing, then configures and builds when anything is out of date.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The tests' build (a debug build with the tests); scripts/run sets its own
# build directory and type before calling fyx_setup.
BUILD_DIR="${FYX_BUILD_DIR:-$ROOT/build}"
BUILD_TYPE=Debug
BUILD_OPTIONS=()

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
          qt6-charts-dev libqt6opengl6-dev qt6-l10n-tools libusb-1.0-0-dev libgtest-dev libgmock-dev)

fyx_install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
            return 1
        fi
    fi
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}

fyx_build() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${BUILD_OPTIONS[@]}" || return 1
    fi
    cmake --build "$BUILD_DIR" ${BUILD_TARGETS:+--target $BUILD_TARGETS} -- -j "${FYX_JOBS:-$(nproc)}" || return 1
}

fyx_setup() {
    fyx_install_missing && fyx_build
}

# The fuzz targets' build (scripts/fuzz runs them; scripts/test builds them so
# that a change that breaks them fails): clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, in its own directory.
FUZZ_BUILD_DIR="${FYX_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
# clang brings no libFuzzer runtime of its own: that is in the runtime
# libraries, which the --no-install-recommends install leaves out.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# Optimised as fuzzing wants it (-O1, line tables only, which also halves
# the build), with the toolkit's and the program's assertions on.
fyx_fuzz_build() {
    PACKAGES+=("${FUZZ_PACKAGES[@]}")
    fyx_install_missing || return 1
    if [ ! -f "$FUZZ_BUILD_DIR/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None \
            "-DCMAKE_CXX_FLAGS=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS=-O1 -gline-tables-only" \
            -DBUILD_TESTING=OFF -DFYX_FUZZ=ON || return 1
    fi
    cmake --build "$FUZZ_BUILD_DIR" -- -j "${FYX_JOBS:-$(nproc)}" || return 1
}

# Every fuzz target's name (tests/fuzz/targets/<name>.cpp).
fyx_fuzz_targets() {
    local f
    for f in "$ROOT"/tests/fuzz/targets/*.cpp; do
        basename "$f" .cpp
    done
}

# The sanitizers' settings of the fuzz programs: a report stops the program.
fyx_fuzz_environment() {
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}
