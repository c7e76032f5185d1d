/*
 * Sets up the looks of the reading themes and offers two separate ways from a number to a look.
 * ReadingEnvironment holds on to one theme object, which MakeTheme replaces when another number is
 * chosen. ReadingBackgroundOfTheme keeps no state: it copies what it needs from a theme built for
 * that one call, or takes the reader's colours through CustomColorOf. The two numberings differ,
 * so a change to one does not carry over to the other: 3 is the pink theme in MakeTheme but the
 * parchment picture in ReadingBackgroundOfTheme.
 */
#include "Classes/Settings/ReadingEnvironment.h"

#include "Classes/AppShell/Global/ORGloble.h"

#include <algorithm>

EnvironmentDefault::EnvironmentDefault()
    : m_textColor(pf::MakeColor255(0, 0, 0)), m_backgroundColor(pf::MakeColor255(247, 244, 240))
{
}

// The base constructor has already run, so the text stays black and the background type stays 0;
// only the paper colour is replaced. The other plain colour themes work the same way.
EnvironmentGentle::EnvironmentGentle() { m_backgroundColor = pf::MakeColor255(231, 222, 204); }

EnvironmentGreen::EnvironmentGreen()
{
    m_backgroundImage = pf::CImage::Named(kGreenBackgroundPicture);
    // The type has to be set along with the picture, since the base leaves it at 0, a colour
    // background. The base's paper colour remains set underneath.
    m_backgroundtype = 1;
}

EnvironmentPink::EnvironmentPink() { m_backgroundColor = pf::MakeColor255(234, 199, 196); }

EnvironmentYellow::EnvironmentYellow() { m_backgroundColor = pf::MakeColor255(235, 215, 152); }

EnvironmentBlue::EnvironmentBlue() { m_backgroundColor = pf::MakeColor255(202, 208, 230); }

EnvironmentBeige::EnvironmentBeige() { m_backgroundColor = pf::MakeColor255(238, 237, 217); }

EnvironmentParchment::EnvironmentParchment()
{
    m_backgroundImage = pf::CImage::Named(kParchmentPicture);
    m_backgroundtype = 1;
}

EnvironmentNight::EnvironmentNight()
{
    m_textColor = pf::MakeColor255(102, 103, 104);
    m_backgroundColor = pf::MakeColor255(29, 28, 26);
}

EnvironmentCustom::EnvironmentCustom()
{
    // The decoders refuse damaged data and sizes beyond the image limit
    // with an empty image.
    m_backgroundImage = pf::CImage::FromFile(ORGloble::getDocumentsPath() + "/" + kCustomBackgroundPath);
    // Set whether or not the file gave a picture, so type 1 alone does not prove that there is
    // one; ReadingBackgroundOfTheme tests the image itself.
    m_backgroundtype = 1;
}

namespace {

std::shared_ptr<EnvironmentDefault> MakeTheme(int32_t type)
{
    switch (type) {
    case 1:
        return std::make_shared<EnvironmentGentle>();
    case 2:
        return std::make_shared<EnvironmentGreen>();
    case 3:
        return std::make_shared<EnvironmentPink>();
    case 4:
        return std::make_shared<EnvironmentYellow>();
    case 5:
        return std::make_shared<EnvironmentBlue>();
    case 6:
        return std::make_shared<EnvironmentBeige>();
    case 7:
        return std::make_shared<EnvironmentParchment>();
    case 8:
        return std::make_shared<EnvironmentNight>();
    case 9:
        return std::make_shared<EnvironmentCustom>();
    // Takes 0 as well as negative and unknown numbers, so the result is never null.
    default:
        return std::make_shared<EnvironmentDefault>();
    }
}

} // namespace

ReadingEnvironment::ReadingEnvironment() : m_environment(std::make_shared<EnvironmentDefault>()) {}

// Delegating first puts the default theme in place with type 0. For type 0 the call then returns
// at once and that theme stays.
ReadingEnvironment::ReadingEnvironment(int32_t type) : ReadingEnvironment() { setReadingEnvironment(type); }

void ReadingEnvironment::setReadingEnvironment(int32_t type)
{
    if (type == m_type && type != kCustomPictureTheme)
        return;
    // A new object is made instead of changing the old one, so whoever still shares the previous
    // theme keeps it unchanged. An unknown number gets the default theme, but m_type still records
    // the number as given.
    m_environment = MakeTheme(type);
    m_type = type;
}

void HueSaturationBrightnessOf(const pf::CColor& color, float* hue, float* saturation, float* brightness)
{
    const float r = color.red, g = color.green, b = color.blue;
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    *hue = 0;
    *saturation = 0;
    *brightness = max;
    // Greys end here with hue and saturation 0. This also keeps both divisions below from dividing
    // by zero, as delta is 0 for every grey and max is 0 for black.
    if (max == min)
        return;
    const float delta = max - min;
    float d = 0, base = 0;
    // The smallest component picks the third of the colour circle, and base is the middle of that
    // third in sixths: 1 yellow, 3 cyan, 5 magenta. Pure green (0, 1, 0) has red smallest, so d =
    // 1 and the hue is (3 - 1) / 6 = 1/3. Pure red has green and blue equally small; blue is
    // tested first, which gives (1 - 1) / 6 = 0.
    if (r == min) {
        d = g - b;
        base = 3;
    } else if (b == min) {
        d = r - g;
        base = 1;
    } else {
        d = b - r;
        base = 5;
    }
    *hue = (base - d / delta) / 6;
    *saturation = delta / max;
}

pf::CColor CustomColorOf(const CustomColor& color)
{
    // The brightness worked out here is dropped in favour of the stored one. Red 0.5, green 0.25,
    // blue 0.25 give hue 0 and saturation 0.5; with a stored brightness of 1 the colour shown is
    // (1, 0.5, 0.5).
    float hue = 0, saturation = 0, brightness = 0;
    HueSaturationBrightnessOf(pf::MakeColor(color.colorR, color.colorG, color.colorB, 1), &hue, &saturation,
                              &brightness);
    // A full turn of hue (red from the top) is red again.
    return pf::MakeColorHSB(hue >= 1 ? hue - 1 : hue, saturation, color.brightness, 1);
}

// Both colours in custom must be present for types 9 and 10, which read through them. The themes
// are locals, yet source stays valid after the return because className gives a string literal.
ReadingBackground ReadingBackgroundOfTheme(int32_t type, const CustomReadingColorData& custom)
{
    ReadingBackground background;
    switch (type) {
    case 0: {
        const EnvironmentDefault paper;
        background.source = paper.className();
        background.backgroundColor = paper.backgroundColor();
        break;
    }
    case 2: {
        const EnvironmentGreen green;
        background.source = green.className();
        background.backgroundImage = green.backgroundImage();
        break;
    }
    case 8: {
        const EnvironmentNight night;
        background.source = night.className();
        background.backgroundColor = night.backgroundColor();
        background.textColor = night.textColor();
        background.nightMode = true;
        break;
    }
    case 9: {
        // Building the theme reads the picture file, so each call for type 9 reads it anew.
        const EnvironmentCustom picture;
        background.source = picture.className();
        background.backgroundImage = picture.backgroundImage();
        // Without a readable picture the reader's background colour stands.
        if (!picture.backgroundImage())
            background.backgroundColor = CustomColorOf(*custom.bgColor);
        background.textColor = CustomColorOf(*custom.textColor);
        background.stretch = true;
        break;
    }
    case 10:
        background.source = "custom colours";
        background.backgroundColor = CustomColorOf(*custom.bgColor);
        background.textColor = CustomColorOf(*custom.textColor);
        break;
    default: {
        const EnvironmentParchment parchment;
        background.source = parchment.className();
        background.backgroundImage = parchment.backgroundImage();
        break;
    }
    }
    return background;
}
