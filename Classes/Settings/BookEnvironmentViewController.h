// The reading-environment panel: four colour themes and the brightness
// slider, opened from the reading screen's bar. Its buttons and slider tell
// the screen through the delegate; the colour wheel joins it later.
//
// Main thread only.
#pragma once

#include "Classes/Settings/CustomReadingColorData.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Slider.h"
#include "Platform/Views/ViewController.h"

#include <array>
#include <cstdint>
#include <memory>

class BookEnvironmentViewDelegate {
public:
    virtual ~BookEnvironmentViewDelegate() = default;
    // A theme: 0 default, 7 parchment, 2 green, 8 night.
    virtual void readingThemeOptionChanged(int32_t) {}
    // The brightness while the slider moves (0 to 1), then its release.
    virtual void setLightDegree(float) {}
    virtual void lightSelectedDone() {}
    // The colour wheel's colours while the reader picks them (its bgColor
    // and textColor), and the screens it shows and closes.
    virtual void readingThemeOptionChangedByColorWheel(const CustomReadingColorData&) {}
    virtual void popupTheme(const std::shared_ptr<pf::CViewController>&) {}
    virtual void dismissTheme() {}
};

class BookEnvironmentViewController : public pf::CViewController {
public:
    // The themes of the buttons, left to right.
    static constexpr std::array<int32_t, 4> kThemes = {0, 7, 2, 8};
    // The phone's popover content (the tablet's panel awaits its wheel).
    static constexpr double kPanelWidth = 270;
    static constexpr double kPanelHeight = 159;

    static std::shared_ptr<BookEnvironmentViewController> init()
    {
        return std::make_shared<BookEnvironmentViewController>();
    }

    void setDelegateDataSource(std::weak_ptr<BookEnvironmentViewDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    // The slider's brightness, 0 to 1.
    void setSliderValue(float value);
    // Marks the theme's button; a theme without one marks none.
    void setBackGroundColor(int32_t theme);
    void willRotateToInterfaceOrientation(int orientation, double duration);

    pf::CSlider* slider() const { return m_slider.get(); }
    // The button of the theme at that place (0-3), or null.
    pf::CButton* themeButton(size_t index) const { return index < m_buttons.size() ? m_buttons[index].get() : nullptr; }

protected:
    void LoadView() override;

private:
    void Build();
    std::weak_ptr<BookEnvironmentViewDelegate> m_delegate;
    std::shared_ptr<pf::CSlider> m_slider;
    std::array<std::shared_ptr<pf::CButton>, 4> m_buttons;
    float m_value = 0;
    int32_t m_theme = 0;
};
