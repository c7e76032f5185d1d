#include "Classes/Settings/BookEnvironmentViewController.h"

#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace {

// The theme buttons' pictures, in the order of the themes.
constexpr const char* kThemePictures[4] = {"BookView_DefaultColor.png", "BookView_BackgroundColor_Parchment.png",
                                           "BookView_BackgroundColor_Green.png", "BookView_BackgroundColor_Black.png"};
// The theme buttons' left edges and side, and the strips' places.
constexpr double kButtonX[4] = {5, 56, 106, 154};
constexpr double kButtonSide = 44;
constexpr double kStripX = 11;
constexpr double kStripWidth = 250;

} // namespace

void BookEnvironmentViewController::LoadView()
{
    SetView(pf::CView::Create(pf::MakeRect(0, 0, kPanelWidth, kPanelHeight)));
    Build();
}

void BookEnvironmentViewController::Build()
{
    pf::CView& view = *View();
    view.SetBackgroundColor(std::nullopt);
    const std::weak_ptr<void> owner = weak_from_this();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto button = pf::CButton::Create(pf::MakeRect(kStripX + kButtonX[i], 60, kButtonSide, kButtonSide));
        button->SetImage(pf::CImage::Named(kThemePictures[i]), pf::kControlStateNormal);
        const int32_t theme = kThemes[i];
        button->AddTarget(owner, pf::kControlEventTouchUpInside, [this, theme](pf::CControl&) {
            setBackGroundColor(theme);
            if (const auto d = m_delegate.lock())
                d->readingThemeOptionChanged(theme);
        });
        view.AddSubview(button);
        m_buttons[i] = button;
    }
    m_slider = pf::CSlider::Create(pf::MakeRect(kStripX + 13, 10, kStripWidth - 30, 44));
    m_slider->SetRange(0, 1);
    m_slider->AddTarget(owner, pf::kControlEventValueChanged, [this](pf::CControl&) {
        if (const auto d = m_delegate.lock())
            d->setLightDegree(m_slider->Value());
    });
    m_slider->AddTarget(owner, pf::kControlEventTouchUpInside | pf::kControlEventTouchUpOutside, [this](pf::CControl&) {
        if (const auto d = m_delegate.lock())
            d->lightSelectedDone();
    });
    view.AddSubview(m_slider);
    setSliderValue(m_value);
    setBackGroundColor(m_theme);
}

void BookEnvironmentViewController::setSliderValue(float value)
{
    // A stored brightness that is no number reads as full.
    m_value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    if (m_slider)
        m_slider->SetValue(m_value);
}

void BookEnvironmentViewController::setBackGroundColor(int32_t theme)
{
    m_theme = theme;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i])
            m_buttons[i]->SetSelected(kThemes[i] == theme);
    }
}

void BookEnvironmentViewController::willRotateToInterfaceOrientation(int, double)
{
    // The panel keeps its size in a popover on both devices.
}
