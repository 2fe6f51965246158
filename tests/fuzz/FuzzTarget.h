#pragma once
// One fuzz target: FYX_FUZZ_TARGET(name) { ... } is the body run for every
// input.  Built for libFuzzer (FYX_FUZZING), it is the program's
// LLVMFuzzerTestOneInput; built into the ordinary tests, it is registered
// under its name so that the kept inputs (corpus/<name>, regressions/<name>)
// run through it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

using TFuzzBody = int (*)(const uint8_t* data, size_t size);

// name → body of every target in the program.
std::map<std::string, TFuzzBody>& FuzzTargets();
bool RegisterFuzzTarget(const char* name, TFuzzBody body);

#ifdef FYX_FUZZING
#define FYX_FUZZ_ENTRY(name)                                                    \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)     \
    {                                                                           \
        return name##_Body(data, size);                                         \
    }
#else
#define FYX_FUZZ_ENTRY(name) [[maybe_unused]] static const bool name##_Registered = RegisterFuzzTarget(#name, &name##_Body);
#endif

#define FYX_FUZZ_TARGET(name)                                 \
    static int name##_Body(const uint8_t* data, size_t size); \
    FYX_FUZZ_ENTRY(name)                                      \
    static int name##_Body(const uint8_t* data, size_t size)
