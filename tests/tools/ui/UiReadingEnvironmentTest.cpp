// `orvia ui` over an open PDF book: the reading environment panel, the
// custom colour screen with a picked picture, and the page display area,
// driven by the finger on a phone and on a tablet; the settings, the
// reader's picture and the crop row read back afterwards.
#include "tests/tools/common/FrontEndFixture.h"

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageCodec.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

namespace {

struct EnvironmentRun {
    int status = -1;
    std::string out;
};

EnvironmentRun RunFrontEnd(const std::string& arguments)
{
    EnvironmentRun run;
    const std::string line = std::string(ORVIA_FRONT_END) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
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

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A small one-colour PNG for the picker's folder.
void WritePicture(const ScratchFolder& folder, const std::string& name)
{
    auto* pixels = new uint32_t[64 * 96];
    std::fill(pixels, pixels + 64 * 96, 0x002878c8u);
    const pf::CImage image =
        pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), 64, 96, 64 * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                          [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
    std::vector<uint8_t> png;
    ASSERT_EQ(pf::EncodePNG(image, &png), 0);
    folder.WriteFile(name, png);
}

// The scripts in points of each device: the controls shown by two taps,
// the environment button, the theme buttons, the colour screen's knobs, bar,
// picture segment, picker button and OK, the crop button, two handles, the
// whole rectangle, the parity switch and the keep button.
struct DeviceScript {
    const char* device;
    const char* label;
    std::string environment;
    std::string crops;
};

const DeviceScript kScripts[] = {
    {"phone", "iPhone",
     "wait 2\nopen sample.pdf\nwait 3\ntap 160,240\nwait 1\ntap 160,240\nwait 2\n"
     "tap 240,455\nwait 1\nsnapshot panel\ndrag 251,283 120,283\nwait 1\n"
     "tap 181,333\nwait 1\nsnapshot green\ntap 229,333\nwait 1\nsnapshot night\n"
     "tap 279,333\nwait 1\nsnapshot wheel\ndrag 134,286 180,250\ndrag 110,334 60,330\ndrag 290,200 290,320\n"
     "wait 1\ntap 235,450\nwait 1\ntap 290,450\nwait 1\npick sky.png\nwait 1\nsnapshot picked\n"
     "tap 283,43\nwait 1\nsnapshot confirmed\nquit\n",
     "wait 2\nopen sample.pdf\nwait 3\ntap 160,240\nwait 1\ntap 160,240\nwait 2\n"
     "tap 187,455\nwait 1\ndrag 36,40 76,100\ndrag 284,412 250,350\ndrag 160,226 170,236\ntap 284,456\nwait 1\n"
     "snapshot cropping\ntap 146,456\nwait 1\nquit\n"},
    {"tablet", "iPad",
     "wait 2\nopen sample.pdf\nwait 3\ntap 384,512\nwait 1\ntap 384,512\nwait 2\n"
     "tap 576,999\nwait 1\nsnapshot panel\ndrag 645,742 520,742\nwait 1\n"
     "tap 574,836\nwait 1\nsnapshot green\ntap 622,836\nwait 1\nsnapshot night\n"
     "tap 672,836\nwait 1\nsnapshot wheel\ndrag 350,563 400,520\ndrag 327,612 280,640\ndrag 518,500 518,620\n"
     "wait 1\ntap 463,741\nwait 1\ntap 525,741\nwait 1\npick sky.png\nwait 1\nsnapshot picked\n"
     "tap 564,294\nwait 1\nsnapshot confirmed\nquit\n",
     "wait 2\nopen sample.pdf\nwait 3\ntap 384,512\nwait 1\ntap 384,512\nwait 2\n"
     "tap 448,999\nwait 1\ndrag 67,40 127,120\ndrag 701,940 641,860\ndrag 384,490 394,500\ntap 732,992\nwait 1\n"
     "snapshot cropping\ntap 200,992\nwait 1\nquit\n"},
};

} // namespace

// The panel: the slider dims the page and the settings keep the brightness;
// green and night are chosen (usage event 8 value 0 each); the colour screen
// opens from the add button, both knobs and the bar are dragged, the picture
// segment chosen and a picture picked; OK stores theme 9 and writes the
// reader's picture (usage event 8 value 1). The crop screen: two handles and
// the whole rectangle dragged, parity switched on, the area kept (usage
// event 3 label 1); the next reading of the page shows it cropped.
TEST(UiReadingEnvironmentTest, PanelColourScreenAndDisplayAreaOnPhoneAndTablet)
{
    for (const DeviceScript& d : kScripts) {
        SCOPED_TRACE(d.device);
        ScratchFolder folder;
        std::filesystem::create_directories(folder.Join("pictures"));
        WritePicture(folder, "pictures/sky.png");
        // A damaged neighbour in the folder: never picked by name.
        folder.WriteFile("pictures/broken.png", "\x89PNG\r\n\x1a\nshort");
        // Each script starts in a container of its own, where the book
        // opens for the first time (its help picture first).
        const auto container = [&](const std::string& name) {
            std::filesystem::create_directories(folder.Join(name + "/Documents"));
            std::filesystem::copy_file(ORVIA_RESOURCE_DIR "/../pages/sample.pdf",
                                       folder.Join(name + "/Documents/sample.pdf"));
            return "--home '" + folder.Join(name) + "'";
        };
        const std::string out = folder.Join("out");
        const auto ui = [&](const std::string& home, const std::string& name, const std::string& steps) {
            return RunFrontEnd("ui --device " + std::string(d.device) + " " + home + " --pictures '" +
                               folder.Join("pictures") + "' --snapshot '" + out + "' --script '" +
                               folder.WriteFile(name, steps) + "'");
        };
        const std::string home = container("environment");
        const EnvironmentRun run = ui(home, "environment.script", d.environment);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string label = d.label;
        EXPECT_EQ(Count(run.out, "Event: READING_THEME label=" + label + " Default"), 2u) << run.out;
        EXPECT_EQ(Count(run.out, "Event: READING_THEME label=" + label + " Custom"), 1u) << run.out;
        const std::string settings = RunFrontEnd("library " + home + " settings").out;
        EXPECT_NE(settings.find("general.ReadingThemeType\t9\n"), std::string::npos) << settings;
        EXPECT_EQ(settings.find("general.LightDegree\t1\n"), std::string::npos) << "the slider moved\n" << settings;
        const pf::CImage picture =
            pf::CImage::FromFile(folder.Join("environment/Documents/Resources/Background/Custom_Background.jpg"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture.PixelWidth(), label == "iPad" ? 768 : 320);
        const pf::CColor255 middle = picture.PixelAt(picture.PixelWidth() / 2, picture.PixelHeight() / 2);
        EXPECT_NEAR(middle.blue, 0xc8, 3);
        for (const char* shot : {"panel", "green", "night", "wheel", "picked", "confirmed"})
            EXPECT_TRUE(std::filesystem::exists(out + "/" + shot + ".png")) << shot;

        // The page whole (the book only imported), and after the area is kept.
        const std::string whole = "--home '" + folder.Join("whole") + "'";
        ASSERT_EQ(RunFrontEnd("library " + whole + " import '" ORVIA_RESOURCE_DIR "/../pages/sample.pdf'").status, 0);
        ASSERT_EQ(
            RunFrontEnd("library " + whole + " read sample.pdf --page 1 -o '" + folder.Join("whole.png") + "'").status,
            0);
        const std::string cropHome = container("crops");
        const EnvironmentRun crops = ui(cropHome, "crops.script", d.crops);
        ASSERT_EQ(crops.status, 0) << crops.out;
        EXPECT_NE(crops.out.find("Event: READING_CUTBORDER_2 label=" + label + "_Manual"), std::string::npos)
            << crops.out;
        ASSERT_EQ(
            RunFrontEnd("library " + cropHome + " read sample.pdf --page 1 -o '" + folder.Join("cropped.png") + "'")
                .status,
            0);
        EXPECT_TRUE(ScratchFolder::ReadFile(folder.Join("whole.png")) !=
                    ScratchFolder::ReadFile(folder.Join("cropped.png")))
            << "the kept area shows on the next reading";
    }
}

} // namespace ORVIA_UNITY_ID
