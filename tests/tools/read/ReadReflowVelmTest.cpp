#include "tests/tools/common/FrontEndFixture.h"

#include "support/common/ScratchFolder.h"
#include "support/render/PageCompare.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/VelmReflowBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct ReflowReadRun {
    int status = -1;
    std::string out;
};

ReflowReadRun RunReflowRead(const std::string& arguments)
{
    ReflowReadRun run;
    const std::string command = std::string(ORVIA_FRONT_END) + " read " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool ReflowInk(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r < 160 || g < 160 || b < 160;
}

// The heights of the bands of rows holding ink, top to bottom.
std::vector<int> ReflowInkBands(const ColourPicture& picture)
{
    std::vector<int> bands;
    int run = 0;
    for (int y = 0; y < picture.height; ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width && !ink; ++x)
            ink = ReflowInk(picture.At(x, y));
        if (ink) {
            ++run;
        } else if (run > 0) {
            bands.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        bands.push_back(run);
    return bands;
}

// A reflowed VELM book: a heading and paragraphs of one sentence.
int WriteKeeperBook(const std::string& path, int paragraphs)
{
    VelmReflowBookSpec reflow;
    reflow.fontName = "DejaVu Sans";
    reflow.size = 12;
    reflow.headingSize = 18;
    reflow.chapters.push_back({L"The Keeper"});
    for (int n = 0; n < paragraphs; ++n)
        reflow.chapters.back().push_back(L"On the last headland before the open sea there stands a white tower with a "
                                         L"lamp that has not failed in ninety winters.");
    VelmBookSpec spec;
    spec.documents[0].content = VelmReflowBookContent(reflow);
    return WriteVelmBook(spec, path);
}

} // namespace

// The reflow sample as `make run` reads it: the reader's margins stay
// free of ink on the phone and the tablet, and the title is a heading, its
// line taller than the body's.
TEST(ReadReflowVelmTest, SampleKeepsItsMarginsAndHeading)
{
    ScratchFolder folder;
    const std::string book = folder.Join("reflow.velm");
    ASSERT_EQ(WriteKeeperBook(book, 12), 0);
    const struct {
        const char* device;
        int marginX, marginY; // pixels: the settings' margins times the screen's scale
    } cases[] = {{"phone", 20, 30}, {"tablet", 80, 100}, {"tablet-1x", 40, 50}};
    for (const auto& c : cases) {
        const std::string png = folder.Join(std::string(c.device) + ".png");
        const ReflowReadRun run =
            RunReflowRead("'" + book + "' --device " + c.device + " --strategy reflow -o '" + png + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("Strategy: reflow\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Para: 0\nElem: 0\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Flow scale: "), std::string::npos) << run.out;
        ColourPicture picture;
        ASSERT_TRUE(ReadPngPicture(png, picture)) << c.device;
        size_t inside = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const bool ink = ReflowInk(picture.At(x, y));
                if (x < c.marginX || y < c.marginY) {
                    ASSERT_FALSE(ink) << c.device << " " << x << "," << y;
                }
                inside += ink;
            }
        }
        EXPECT_GT(inside, 1000u) << c.device;
        const std::vector<int> bands = ReflowInkBands(picture);
        ASSERT_GE(bands.size(), 4u) << c.device;
        // The body's lines: the tallest of the bands after the title.
        const int body = *std::max_element(bands.begin() + 1, bands.end());
        EXPECT_GT(bands.front(), body) << c.device;
    }
}

// A pinch on reflowed text lays the text out again at the new scale: the
// page fills the view from its margins down, with no part of it shifted
// out of sight or left empty, larger or smaller, on the phone and the
// tablet.
TEST(ReadReflowVelmTest, PinchLaysTheTextOutAgain)
{
    ScratchFolder folder;
    const std::string book = folder.Join("reflow.velm");
    ASSERT_EQ(WriteKeeperBook(book, 40), 0);
    const struct {
        const char* device;
        const char* pinch;
        int marginX, marginY;
    } cases[] = {{"phone", "2", 20, 30}, {"tablet", "2", 80, 100}, {"phone", "0.5", 20, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " pinch " + c.pinch);
        const std::string script = folder.WriteFile("pinch.script", std::string("pinch 160,240 ") + c.pinch +
                                                                        "\nwait 3\n");
        const std::string png = folder.Join("pinched.png");
        const ReflowReadRun run = RunReflowRead("'" + book + "' --device " + c.device +
                                                " --strategy reflow --page 2 --script '" + script + "' -o '" + png +
                                                "'");
        ASSERT_EQ(run.status, 0) << run.out;
        ColourPicture picture;
        ASSERT_TRUE(ReadPngPicture(png, picture));
        size_t outside = 0, lowerThird = 0, unpainted = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t p = picture.At(x, y);
                const bool ink = ReflowInk(p);
                outside += ink && (x < c.marginX || y < c.marginY);
                lowerThird += ink && y > picture.height * 2 / 3;
                unpainted += (p >> 24) < 128;
            }
        }
        EXPECT_EQ(outside, 0u) << run.out;
        EXPECT_GT(lowerThird, 500u) << run.out;
        EXPECT_EQ(unpainted, 0u) << run.out;
    }
}

// --font-size is pixels of the page image: the zoom that draws the story's
// default text (10 points at the kit's resolution: 326 dpi on the phone,
// 264 on the tablet) that high, then the strategy's clamp to 0.5..5.
TEST(ReadReflowVelmTest, FontSizeIsPixelsOfThePageImage)
{
    ScratchFolder folder;
    VelmReflowBookSpec reflow;
    reflow.fontName = "DejaVu Sans";
    reflow.size = 10;
    reflow.chapters.push_back({});
    for (int n = 0; n < 12; ++n)
        reflow.chapters.back().push_back(L"The keeper climbed the stair at dusk and lit the lamp again.");
    VelmBookSpec spec;
    spec.documents[0].content = VelmReflowBookContent(reflow);
    const std::string book = folder.Join("story.velm");
    ASSERT_EQ(WriteVelmBook(spec, book), 0);
    const struct {
        const char* device;
        const char* pixels;
        double scale;
    } cases[] = {{"phone", "45.27778", 1.0}, {"phone", "30", 30 / 45.27778}, {"phone", "10", 0.5},
                 {"phone", "512", 5.0},      {"tablet", "55", 1.5},           {"tablet", "18.3", 0.5}};
    std::vector<int> bodies;
    for (const auto& c : cases) {
        const std::string png = folder.Join(std::string(c.device) + c.pixels + ".png");
        const ReflowReadRun run = RunReflowRead("'" + book + "' --device " + c.device +
                                                " --strategy reflow --font-size " + c.pixels + " -o '" + png + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const size_t at = run.out.find("Flow scale: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_NEAR(std::stod(run.out.substr(at + 12)), c.scale, 1e-3) << c.device << " " << c.pixels;
        ColourPicture picture;
        ASSERT_TRUE(ReadPngPicture(png, picture));
        const std::vector<int> bands = ReflowInkBands(picture);
        ASSERT_FALSE(bands.empty()) << c.pixels;
        bodies.push_back(*std::max_element(bands.begin(), bands.end()));
    }
    // 45 pixels against 30: the lines' ink grows with the size asked.
    EXPECT_NEAR(static_cast<double>(bodies[0]) / bodies[1], 45.27778 / 30, 0.25) << bodies[0] << " " << bodies[1];

    EXPECT_EQ(RunReflowRead("'" + book + "' --font-size 0.5").status, 2);
}

}  // namespace ORVIA_UNITY_ID
