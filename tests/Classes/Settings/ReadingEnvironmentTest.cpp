/*
 * Exercises the reading themes through two entry points that read the same numbers differently.
 * ReadingEnvironment turns a number into a theme object and holds on to it, while
 * ReadingBackgroundOfTheme combines a stored number with the reader's custom colours into what the
 * page shows. Number 1, for example, is EnvironmentGentle in the first and EnvironmentParchment in
 * the second. The custom theme also depends on a picture file on disk, so within a test the checks
 * that expect no picture have to come before the file is written.
 */
#include "Classes/Settings/ReadingEnvironment.h"

#include "Platform/Foundation/FileManager.h"
#include "tests/support/images/ImageFileBuilder.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace ORVIA_UNITY_ID {

namespace {

using ReadingThemeTest = SettingsFixture;

// Writes the reader's picture where the custom theme reads it.
void WriteCustomPicture(const std::string& bytes)
{
    // An output stream does not create missing folders, so the path up to its last slash is made
    // first. The temporary stream closes at the end of its statement, which puts the bytes on disk
    // before the next theme is made, and truncation leaves nothing of a longer earlier picture.
    const std::string file = ORGloble::getDocumentsPath() + "/" + kCustomBackgroundPath;
    pf::CFileManager::MakeFolder(file.substr(0, file.find_last_of('/')), true);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The picture is 12 pixels wide and 10 high; the uneven size lets a later check recognise it by
// its width. The bytes are copied by range, so zero bytes inside the JPEG do not cut the string
// short.
std::string CheckerJpeg()
{
    const std::vector<uint8_t> jpeg = testimage::EncodeJPEG(testimage::Checker(12, 10, 0xFF204080u, 0xFF804020u));
    return std::string(jpeg.begin(), jpeg.end());
}

} // namespace

// Each theme number makes its class with its colours, picture and
// background type; every other number the default theme.
TEST_F(ReadingThemeTest, ThemeTable)
{
    const pf::CColor black = pf::MakeColor255(0, 0, 0);
    const pf::CColor paper = pf::MakeColor255(247, 244, 240);
    // The paper colour also stands behind the picture themes 2, 7 and 9, so a background colour
    // alone does not tell whether a theme has a picture.
    const struct {
        int32_t type;
        const char* className;
        pf::CColor text, background;
        bool picture;
        int32_t backgroundtype;
    } cases[] = {
        {0, "EnvironmentDefault", black, paper, false, 0},
        {1, "EnvironmentGentle", black, pf::MakeColor255(231, 222, 204), false, 0},
        {2, "EnvironmentGreen", black, paper, true, 1},
        {3, "EnvironmentPink", black, pf::MakeColor255(234, 199, 196), false, 0},
        {4, "EnvironmentYellow", black, pf::MakeColor255(235, 215, 152), false, 0},
        {5, "EnvironmentBlue", black, pf::MakeColor255(202, 208, 230), false, 0},
        {6, "EnvironmentBeige", black, pf::MakeColor255(238, 237, 217), false, 0},
        {7, "EnvironmentParchment", black, paper, true, 1},
        {8, "EnvironmentNight", pf::MakeColor255(102, 103, 104), pf::MakeColor255(29, 28, 26), false, 0},
        // No picture saved yet: none, but still a picture theme.
        {9, "EnvironmentCustom", black, paper, false, 1},
        {10, "EnvironmentDefault", black, paper, false, 0},
        {-1, "EnvironmentDefault", black, paper, false, 0},
    };
    for (const auto& c : cases) {
        const ReadingEnvironment environment(c.type);
        const EnvironmentDefault& theme = *environment.environment();
        // The number is kept as given even when it has no theme of its own: 10 reports type 10 but
        // holds an EnvironmentDefault.
        EXPECT_EQ(environment.type(), c.type);
        EXPECT_STREQ(theme.className(), c.className) << c.type;
        EXPECT_EQ(theme.textColor(), c.text) << c.type;
        EXPECT_EQ(theme.backgroundColor(), c.background) << c.type;
        EXPECT_EQ(bool(theme.backgroundImage()), c.picture) << c.type;
        EXPECT_EQ(theme.backgroundtype(), c.backgroundtype) << c.type;
    }
    // The table only asks whether a picture is present, so two themes sharing one picture would
    // pass it. Comparing a pixel tells green and parchment apart.
    EXPECT_NE(EnvironmentGreen().backgroundImage().PixelAt(0, 0),
              EnvironmentParchment().backgroundImage().PixelAt(0, 0));
}

// The same number keeps the theme in hand, but for the custom picture,
// which is made again each time so a newly saved picture shows.
TEST_F(ReadingThemeTest, WhenAThemeIsMadeAgain)
{
    ReadingEnvironment environment;
    // The shared pointer is compared by address. Holding it here keeps the first theme alive, so a
    // newly made one could not land at the same address and pass for it.
    const std::shared_ptr<EnvironmentDefault> made = environment.environment();
    environment.setReadingEnvironment(0);
    EXPECT_EQ(environment.environment(), made) << "number 0 keeps the theme of init";
    EXPECT_EQ(ReadingEnvironment(0).type(), 0);

    environment.setReadingEnvironment(8);
    const std::shared_ptr<EnvironmentDefault> night = environment.environment();
    environment.setReadingEnvironment(8);
    EXPECT_EQ(environment.environment(), night);

    environment.setReadingEnvironment(9);
    const std::shared_ptr<EnvironmentDefault> custom = environment.environment();
    EXPECT_FALSE(custom->backgroundImage());
    // The file appears between two calls with the same number 9, so only a theme made anew can
    // have the picture; the one in hand was made without it and stays empty.
    WriteCustomPicture(CheckerJpeg());
    environment.setReadingEnvironment(9);
    EXPECT_NE(environment.environment(), custom);
    ASSERT_TRUE(environment.environment()->backgroundImage()) << "the picture saved meanwhile";
    EXPECT_EQ(environment.environment()->backgroundImage().PixelWidth(), 12);

    // Reuse goes by number, not by class. Setting 12 twice keeps one EnvironmentDefault, but going
    // from 12 to 0 makes another although the class is the same.
    environment.setReadingEnvironment(12);
    const std::shared_ptr<EnvironmentDefault> outside = environment.environment();
    EXPECT_STREQ(outside->className(), "EnvironmentDefault");
    EXPECT_EQ(environment.type(), 12);
    environment.setReadingEnvironment(12);
    EXPECT_EQ(environment.environment(), outside);
    environment.setReadingEnvironment(0);
    EXPECT_NE(environment.environment(), outside);
    EXPECT_STREQ(environment.environment()->className(), "EnvironmentDefault");

    // Bytes that cannot be decoded count like a missing file: the image is empty, yet the
    // background type remains 1.
    WriteCustomPicture("not a picture");
    EXPECT_FALSE(EnvironmentCustom().backgroundImage());
    EXPECT_EQ(EnvironmentCustom().backgroundtype(), 1);
}

// What the reading screen shows for each stored theme number.
TEST_F(ReadingThemeTest, WhatTheReadingScreenShows)
{
    // Each custom colour gets a brightness that differs from its own components, so the expected
    // values show which one wins. The text is full red at 0.5, giving (0.5, 0, 0); the background
    // is grey 0.2 at 0.8, and with no saturation it becomes 0.8 in all three components.
    CustomReadingColorData custom;
    custom.textColor->colorR = 1;
    custom.textColor->brightness = 0.5f;
    custom.bgColor->colorR = custom.bgColor->colorG = custom.bgColor->colorB = 0.2f;
    custom.bgColor->brightness = 0.8f;
    const pf::CColor customText = pf::MakeColor(0.5, 0, 0);
    const pf::CColor customBack = pf::MakeColor(0.8, 0.8, 0.8);
    const struct {
        int32_t type;
        const char* source;
        // An empty optional means the result carries no colour of that kind, which is different
        // from carrying black. Number 0, for example, sets a background but no text colour.
        std::optional<pf::CColor> background, text;
        bool picture, night, stretch;
    } cases[] = {
        {0, "EnvironmentDefault", pf::MakeColor255(247, 244, 240), std::nullopt, false, false, false},
        {1, "EnvironmentParchment", std::nullopt, std::nullopt, true, false, false},
        {2, "EnvironmentGreen", std::nullopt, std::nullopt, true, false, false},
        {5, "EnvironmentParchment", std::nullopt, std::nullopt, true, false, false},
        {7, "EnvironmentParchment", std::nullopt, std::nullopt, true, false, false},
        {8, "EnvironmentNight", pf::MakeColor255(29, 28, 26), pf::MakeColor255(102, 103, 104), false, true, false},
        // Without a readable picture the reader's background colour stands.
        {9, "EnvironmentCustom", customBack, customText, false, false, true},
        {10, "custom colours", customBack, customText, false, false, false},
        {11, "EnvironmentParchment", std::nullopt, std::nullopt, true, false, false},
        {-3, "EnvironmentParchment", std::nullopt, std::nullopt, true, false, false},
    };
    // Numbers 9 and 10 give the same two colours while no picture exists; they differ in source
    // and in stretch, which 9 sets even without a picture.
    for (const auto& c : cases) {
        const ReadingBackground shown = ReadingBackgroundOfTheme(c.type, custom);
        EXPECT_STREQ(shown.source, c.source) << c.type;
        EXPECT_EQ(shown.backgroundColor, c.background) << c.type;
        EXPECT_EQ(shown.textColor, c.text) << c.type;
        EXPECT_EQ(bool(shown.backgroundImage), c.picture) << c.type;
        EXPECT_EQ(shown.nightMode, c.night) << c.type;
        EXPECT_EQ(shown.stretch, c.stretch) << c.type;
    }
    // This has to follow the loop, whose row for 9 expects no picture. Once the file is readable
    // the picture replaces the background colour, while the custom text colour still applies.
    WriteCustomPicture(CheckerJpeg());
    const ReadingBackground picture = ReadingBackgroundOfTheme(9, custom);
    EXPECT_TRUE(picture.backgroundImage);
    EXPECT_FALSE(picture.backgroundColor);
    EXPECT_EQ(picture.textColor, customText);
}

// A custom colour shows with its own brightness in place of its colour's.
TEST_F(ReadingThemeTest, CustomColourShownWithItsBrightness)
{
    // A stored pure red at brightness 0.5: hue 0, saturation 1.
    CustomColor red;
    red.colorR = 1;
    red.brightness = 0.5f;
    const pf::CColor made = CustomColorOf(red);
    EXPECT_EQ(made, pf::MakeColor(0.5, 0, 0));
    float h = 0, s = 0, b = 0;
    HueSaturationBrightnessOf(made, &h, &s, &b);
    // Hue is a circle on which 0 and 1 are both red. Taking off the whole part makes a result of 1
    // count as 0.
    EXPECT_NEAR(h - std::floor(h), 0, 1e-6);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(b, 0.5f);
    // Grey has no saturation, and here the brightness equals the components, so the colour comes
    // back unchanged at 0.5.
    CustomColor grey;
    grey.colorR = grey.colorG = grey.colorB = 0.5f;
    grey.brightness = 0.5f;
    EXPECT_EQ(CustomColorOf(grey), pf::MakeColor(0.5, 0.5, 0.5));
}

}  // namespace ORVIA_UNITY_ID
