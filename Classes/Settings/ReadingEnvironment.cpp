#include "Classes/Settings/ReadingEnvironment.h"

EnvironmentDefault::EnvironmentDefault() { m_backgroundColor = pf::MakeColor255(247, 244, 240); }

EnvironmentGreen::EnvironmentGreen() { m_backgroundImage = pf::CImage::Named(kPicture); }

EnvironmentParchment::EnvironmentParchment() { m_backgroundImage = pf::CImage::Named(kPicture); }

EnvironmentNight::EnvironmentNight()
{
    m_backgroundColor = pf::MakeColor255(29, 28, 26);
    m_textColor = pf::MakeColor255(102, 103, 104);
}

EnvironmentCustom::EnvironmentCustom(const std::string& documentsFolder)
{
    // The decoders refuse damaged data and sizes beyond the image limit
    // with an empty image.
    m_backgroundImage = pf::CImage::FromFile(documentsFolder + "/" + kPicturePath);
}
