// The reading environments: what a colour theme of the reading screen puts
// behind the page and what colour it gives the text. Each is made fresh and
// read at once; the custom one reads its picture from the Documents folder
// then, so a picture the reader replaced shows at the next use.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

class ReadingEnvironment {
public:
    virtual ~ReadingEnvironment() = default;
    // None where the environment shows a picture or keeps the kit's colour.
    const std::optional<pf::CColor>& backgroundColor() const { return m_backgroundColor; }
    const std::optional<pf::CColor>& textColor() const { return m_textColor; }
    // Empty where the environment has a colour instead, or its picture
    // could not be read.
    const pf::CImage& backgroundImage() const { return m_backgroundImage; }

protected:
    std::optional<pf::CColor> m_backgroundColor;
    std::optional<pf::CColor> m_textColor;
    pf::CImage m_backgroundImage;
};

// Warm paper with the kit's own text colour.
class EnvironmentDefault : public ReadingEnvironment {
public:
    EnvironmentDefault();
};

class EnvironmentGreen : public ReadingEnvironment {
public:
    static constexpr const char* kPicture = "BookView_GreenBackground.png";
    EnvironmentGreen();
};

class EnvironmentParchment : public ReadingEnvironment {
public:
    static constexpr const char* kPicture = "BookView_Parchment.png";
    EnvironmentParchment();
};

class EnvironmentNight : public ReadingEnvironment {
public:
    EnvironmentNight();
};

// The reader's own picture, a file of the Documents folder. A picture that
// is missing, damaged or larger than an image may be leaves the image
// empty: the caller keeps its colour.
class EnvironmentCustom : public ReadingEnvironment {
public:
    static constexpr const char* kPicturePath = "Resources/Background/Custom_Background.jpg";
    explicit EnvironmentCustom(const std::string& documentsFolder);
};
