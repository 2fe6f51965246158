// Output-function presets and templates (INI files a user picks) turned into
// the functions of an output and stored into both record designs, as the
// output editors do without a form: the preset "P1" into the first function,
// the template into all six.  What is stored stays within the output's
// records, reads back as it was stored, and a template written from the
// functions reads back the same functions.
#include "fuzz/FuzzTarget.h"
#include "editors/OutputFunctionStore.h"
#include "protocol/OrderedIni.h"
#include "protocol/Records.h"

#include <array>
#include <cstdlib>

namespace {
constexpr int kFunctions = 6;
constexpr quint8 kGuard = 0xA5;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The functions stored into the records between guard bytes (the
// partition byte after them, its other bits kept) and read back.
template <int RecordSize>
void StoreAndReadBack(const TOutputFunctionStore& store, const std::vector<TOutputFunction>& functions, int chosen)
{
    std::array<quint8, 2 + RecordSize * kFunctions + 1 + 2> image;
    image.fill(kGuard);
    quint8* records = image.data() + 2;
    quint8* partition = records + RecordSize * kFunctions;
    for (int k = 0; k < kFunctions; ++k) {
        Check((functions[size_t(k)].Type & ~store.TypeMask()) == 0);
        store.Write(records, k, functions[size_t(k)]);
    }
    store.SetPartition(partition, chosen);
    Check(image[0] == kGuard && image[1] == kGuard && image[image.size() - 2] == kGuard &&
          image[image.size() - 1] == kGuard);
    for (int k = 0; k < kFunctions; ++k)
        Check(store.Read(records, k) == functions[size_t(k)]);
    Check(store.Partition(partition) == chosen);
    if (!store.Packed)
        Check((*partition & ~0x1E) == (kGuard & ~0x1E));
}

// The preset "P1" into the first function, then the template into all of
// them, each stored and read back; the functions the template gave.
template <int RecordSize>
std::vector<TOutputFunction> StoreInto(const TOutputFunctionStore& store, const TOrderedIni& ini)
{
    // A partition the editor's list offers.
    const int chosen = int(ini.IntValue("P1", "Partition") & 0x0F);
    std::vector<TOutputFunction> functions(kFunctions);
    functions[0] = store.ReadKeys(ini, "P1");
    StoreAndReadBack<RecordSize>(store, functions, chosen);
    store.ReadTemplate(ini, functions);
    StoreAndReadBack<RecordSize>(store, functions, chosen);
    return functions;
}
}  // namespace

FYX_FUZZ_TARGET(output_template)
{
    TOrderedIni ini;
    if (!ini.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    StoreInto<PackedOutputFunctionRecord::Size>(TOutputFunctionStore{true}, ini);
    const TOutputFunctionStore full{false};
    const std::vector<TOutputFunction> functions = StoreInto<OutputFunctionRecord::Size>(full, ini);
    // A template written from the functions reads back the same (the full
    // design keeps every bit a packed one does).
    TOrderedIni written;
    TOutputFunctionStore::WriteTemplate(written, functions);
    TOrderedIni reread;
    Check(reread.Parse(written.Serialize()));
    std::vector<TOutputFunction> again(kFunctions);
    full.ReadTemplate(reread, again);
    Check(again == functions);
    return 0;
}
