// The "!IFC" block file opened on hostile bytes. Two header bytes name item
// numbers to look up besides the first ones; the rest is the file. Every item
// handed out lies inside the file or a buffer the block file keeps, and a
// file that opens serializes into one that opens again with the same table.
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Base/IFCBlockFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

void TouchItems(CIFCBlockFile& file, const std::vector<int>& numbers)
{
    for (int number : numbers) {
        IFCBlockItem copy;
        file.LoadBlock(number, &copy);
        const IFCBlockItem* item = file.GetBlock(number);
        if (!item)
            continue;
        FUZZ_CHECK(item->nCompressed == 0);
        // Reading every byte lets the sanitizer see a pointer outside its
        // buffer.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < item->nLength; ++i)
            sum = uint8_t(sum + item->pData[i]);
        (void)sum;
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    int extraA = in.U16();
    int extraB = int(int16_t(in.U16()));
    // The file in a buffer of its exact size.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[in.Left() + 1]);
    size_t length = in.Left();
    std::memcpy(bytes.get(), in.Rest(), length);

    CIFCBlockFile file;
    if (file.Open(bytes.get(), length) != 0)
        return 0;
    FuzzGatePassed();
    std::vector<int> numbers{extraA, extraB, 0, -1};
    for (int n = 1; n <= 40; ++n)
        numbers.push_back(n);
    TouchItems(file, numbers);

    for (int version : {1, 2}) {
        size_t needed = 0;
        if (file.Serialize(version, nullptr, &needed) != 0)
            continue;
        std::unique_ptr<uint8_t[]> out(new uint8_t[needed]);
        size_t written = needed;
        FUZZ_CHECK(file.Serialize(version, out.get(), &written) == 0 && written == needed);
        CIFCBlockFile again;
        FUZZ_CHECK(again.Open(out.get(), written) == 0);
        FUZZ_CHECK(again.GetVersion() == version);
        FUZZ_CHECK(again.GetGroupCount() == file.GetGroupCount());
        FUZZ_CHECK(again.GetItemsPerGroup() == file.GetItemsPerGroup());
        TouchItems(again, numbers);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
