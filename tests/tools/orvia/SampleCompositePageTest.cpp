/*
 * Writes a VELM book with the composite page, renders it through the front end's command functions
 * and compares pixels of the resulting PPM with colours worked out in the test. The book is
 * finished in its own scope before the command reads it. The image comes back through a file, so
 * its header is parsed first and gives the width that the pixel offsets use.
 */
#include "tools/orvia/VelmCommands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "support/common/ScratchFolder.h"
#include "support/render/PixelTarget.h"
#include "tests/tools/common/FrontEndFixture.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

// The sample book's page of a masked composite unit, drawn by orvia render
// at 5 pixels a unit: the centre of every mask cell shows red (left half)
// or blue (right half) at the cell's coverage over the white page,
// computed by hand from the samples k * 17.
TEST(SampleCompositePageTest, MaskedCompositeRendersAsComputed)
{
    ScratchFolder folder;
    FrontEndSetup setup;
    setup.resourceRoot = ORVIA_RESOURCE_DIR "/../";
    setup.tempFolder = folder.Join("tmp");
    std::filesystem::create_directories(setup.tempFolder);
    const std::string book = folder.Join("composite.velm");
    {
        CVelmTwinPages pages("", 148, 210);
        AddVelmCompositePage(pages);
        ASSERT_EQ(pages.Finish(book), 0);
    }
    CommandArgs parsed;
    std::string error;
    // 127 dots an inch is 5 a millimetre, which turns the 148 by 210 page into the 740 by 1050
    // pixels asserted below.
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kRender, {"--dpi", "127", "-o", folder.Join("page-%d.ppm"), book},
                                 parsed, error))
        << error;
    const CapturedRun run = CaptureRun([&](std::FILE* out, std::FILE* err) {
        return RunFormatCommand(*CMKBookFormatOfType(kMKDocVELM), CommandRun{parsed, setup, out, err});
    });
    ASSERT_EQ(run.status, 0) << run.err;
    std::FILE* file = std::fopen(folder.Join("page-1.ppm").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    int width = 0, height = 0, maximum = 0;
    EXPECT_EQ(std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum), 3);
    // The last %d stops before the one whitespace byte that ends the header; left unread, it would
    // shift the samples by a byte.
    std::fgetc(file);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    EXPECT_EQ(std::fread(rgb.data(), 1, rgb.size(), file), rgb.size());
    std::fclose(file);
    ASSERT_EQ(width, 740);
    ASSERT_EQ(height, 1050);

    constexpr double kPixelsPerUnit = 5;
    const double cell = kVelmCompositeSize / kVelmCompositeCells;
    for (int j = 0; j < kVelmCompositeCells; ++j)
        for (int i = 0; i < kVelmCompositeCells; ++i) {
            // The half cell puts the sampled pixel at the centre, away from borders where
            // neighbouring cells could blend.
            const int x = static_cast<int>((kVelmCompositeX + (i + 0.5) * cell) * kPixelsPerUnit);
            const int y = static_cast<int>((kVelmCompositeY + (j + 0.5) * cell) * kPixelsPerUnit);
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            const uint32_t got = 0xFF000000u | uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
            // What is left of white under coverage k * 17, with k counted row by row: k = 5 leaves
            // 255 - 85 = 170, so a red cell is expected as 0xFFFFAAAA. The unsigned subtraction
            // holds for k up to 15, where it reaches 0.
            const uint32_t rest = 255u - 17u * static_cast<uint32_t>(j * kVelmCompositeCells + i);
            const bool red = i < kVelmCompositeCells / 2;
            const uint32_t expected = red ? 0xFFFF0000u | rest << 8 | rest : 0xFF0000FFu | rest << 16 | rest << 8;
            EXPECT_TRUE(NearColor(got, expected, 3)) << i << "," << j << " " << std::hex << got << " " << expected;
        }
    // Outside the unit the page stays white.
    const size_t corner = (static_cast<size_t>(100) * static_cast<size_t>(width) + 50) * 3;
    EXPECT_EQ(rgb[corner] + rgb[corner + 1] + rgb[corner + 2], 3 * 255);
}

}  // namespace ORVIA_UNITY_ID
