// The seeds of the kit_velm_book fuzz target must reach the kit's open: a
// harness whose inputs all stop at packing tests nothing however long it
// runs.
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "fuzz/KitVelmBookInput.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ORVIA_UNITY_ID {

TEST(KitVelmBookSeedsTest, SeedsReachTheOpen)
{
    KitScope kit;
    KitVelmEngineScope engines;
    ASSERT_EQ(engines.Started(), 0);
    const std::filesystem::path corpus = std::filesystem::path(ORVIA_SOURCE_DIR) / "fuzz/corpus/kit_velm_book";
    // The counters narrow step by step: a seed drops out when it does not pack, and a packed one
    // is then counted as opened or as opened with the password, or as neither.
    int seeds = 0, packed = 0, opened = 0, protectedOpened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().filename().string().rfind("seed-", 0) != 0)
            continue;
        ++seeds;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<uint8_t> bytes = KitVelmBookBytes(input);
        // No bytes means the input did not pack. The seed stays in seeds but not in packed, so the
        // equality at the end fails for it.
        if (bytes.empty())
            continue;
        ++packed;
        const std::string path = engines.Folder().Join("seed.velm");
        // Each seed overwrites the one file, and trunc drops the tail of a longer one before it.
        // The stream is a temporary, gone at the end of the statement, so the bytes are on disk
        // before the open.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        CMKVELMEngine plain;
        const int32_t result = plain.openBookfromPath(pf::FromUTF8(path));
        if (result == kMKOpened)
            ++opened;
        if (result == kMKOpenNeedsPassword) {
            CMKVELMEngine withCode;
            if (withCode.openBookfromPath(pf::FromUTF8(path), std::u16string(u"u")) == kMKOpened)
                ++protectedOpened;
        }
    }
    std::printf("kit_velm_book seeds: %d, packed %d, opened %d, opened with the password %d\n", seeds, packed, opened,
                protectedOpened);
    EXPECT_GE(seeds, 10);
    EXPECT_EQ(packed, seeds);
    // Up to three seeds may stay shut to a plain open, the one that needs the password among them:
    // of 10 seeds, 7 must open.
    EXPECT_GE(opened, seeds - 3);
    EXPECT_EQ(protectedOpened, 1);
}

}  // namespace ORVIA_UNITY_ID
