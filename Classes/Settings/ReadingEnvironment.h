// The reading themes: the text colour, the background colour and the
// optional picture behind the page. EnvironmentDefault is the default theme
// and the base of the other nine, each of which sets only what differs;
// ReadingEnvironment turns a theme number into a theme of the right class.
// ReadingBackgroundOfTheme gives what the reading screen shows for the
// settings' theme number (which does not follow the classes one to one).
//
// Main thread only.
#pragma once

#include "Classes/Settings/CustomReadingColorData.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>

class EnvironmentDefault {
public:
    static constexpr const char* kClassName = "EnvironmentDefault";
    // Black text on warm paper, no picture.
    EnvironmentDefault();
    virtual ~EnvironmentDefault() = default;
    virtual const char* className() const { return kClassName; }

    const pf::CColor& textColor() const { return m_textColor; }
    const pf::CColor& backgroundColor() const { return m_backgroundColor; }
    // Empty for the colour themes, and where a picture could not be read.
    const pf::CImage& backgroundImage() const { return m_backgroundImage; }
    // 0 a colour background, 1 a picture.
    int32_t backgroundtype() const { return m_backgroundtype; }
    void setTextColor(const pf::CColor& v) { m_textColor = v; }
    void setBackgroundColor(const pf::CColor& v) { m_backgroundColor = v; }
    void setBackgroundImage(pf::CImage v) { m_backgroundImage = std::move(v); }
    void setBackgroundtype(int32_t v) { m_backgroundtype = v; }

protected:
    pf::CColor m_textColor;
    pf::CColor m_backgroundColor;
    pf::CImage m_backgroundImage;
    int32_t m_backgroundtype = 0;
};

#define ORVIA_READING_THEME(Name)                                                                                      \
    class Name : public EnvironmentDefault {                                                                           \
    public:                                                                                                            \
        static constexpr const char* kClassName = #Name;                                                               \
        Name();                                                                                                        \
        const char* className() const override { return kClassName; }                                                  \
    }

ORVIA_READING_THEME(EnvironmentGentle);
ORVIA_READING_THEME(EnvironmentGreen);
ORVIA_READING_THEME(EnvironmentPink);
ORVIA_READING_THEME(EnvironmentYellow);
ORVIA_READING_THEME(EnvironmentBlue);
ORVIA_READING_THEME(EnvironmentBeige);
ORVIA_READING_THEME(EnvironmentParchment);
ORVIA_READING_THEME(EnvironmentNight);
// The reader's own picture, read from the Documents folder when the theme is
// made, so a picture saved meanwhile shows. A picture that is missing,
// damaged or larger than an image may be leaves the theme without one.
ORVIA_READING_THEME(EnvironmentCustom);

#undef ORVIA_READING_THEME

// The pictures of the picture themes: in the application's resources, and
// the reader's under Documents.
constexpr const char* kGreenBackgroundPicture = "BookView_GreenBackground.png";
constexpr const char* kParchmentPicture = "BookView_Parchment.png";
constexpr const char* kCustomBackgroundPath = "Resources/Background/Custom_Background.jpg";

class ReadingEnvironment {
public:
    // The theme number 9: the reader's picture, read again at every choice.
    static constexpr int32_t kCustomPictureTheme = 9;

    // The default theme, type 0.
    ReadingEnvironment();
    explicit ReadingEnvironment(int32_t type);

    // Picks the theme of number type: 0 to 9 their classes, any other
    // number the default theme. The same number again keeps the theme in
    // hand, except 9, whose picture may have changed.
    void setReadingEnvironment(int32_t type);

    int32_t type() const { return m_type; }
    void setType(int32_t v) { m_type = v; }
    // Never null.
    const std::shared_ptr<EnvironmentDefault>& environment() const { return m_environment; }
    void setEnvironment(std::shared_ptr<EnvironmentDefault> v)
    {
        if (v)
            m_environment = std::move(v);
    }

private:
    int32_t m_type = 0;
    std::shared_ptr<EnvironmentDefault> m_environment;
};

// A custom colour as shown: the hue and saturation of its red, green and
// blue, with its own brightness in place of theirs; alpha 1.
pf::CColor CustomColorOf(const CustomColor& color);
// The hue (a full turn is 1, red at 0), saturation and brightness of a
// colour, each 0 to 1.
void HueSaturationBrightnessOf(const pf::CColor& color, float* hue, float* saturation, float* brightness);

// What the reading screen hands the reading kit for a theme number.
struct ReadingBackground {
    // The class whose colour or picture stands behind the page; "custom
    // colours" for theme 10, which takes the reader's colours alone.
    const char* source = nullptr;
    std::optional<pf::CColor> backgroundColor;
    pf::CImage backgroundImage;
    // None: the kit's own text colour.
    std::optional<pf::CColor> textColor;
    bool nightMode = false;
    // The picture stretched over the view.
    bool stretch = false;
};
// 0 the default paper colour; 2 the green picture; 8 the night colours and
// night mode; 9 the reader's picture stretched with the reader's text colour
// (the reader's background colour when the picture cannot be read); 10 the
// reader's colours; 1, 3 to 7 and every other number the parchment picture.
ReadingBackground ReadingBackgroundOfTheme(int32_t type, const CustomReadingColorData& custom);
