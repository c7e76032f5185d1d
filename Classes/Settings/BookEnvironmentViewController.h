// The reading-environment panel the reading screen shows in a popover: the
// brightness slider, the theme buttons (default colours, parchment, green,
// night) with a check mark on the current one, the add button that opens
// the custom colour screen, and a hint about the page-crop gesture. The
// panel stores nothing: every change goes to its delegate, the reading
// screen.
//
// Main thread only.
#pragma once

#include "Classes/Settings/ColorWheelViewController.h"
#include "Classes/Settings/CustomReadingColorData.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Slider.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/ViewController.h"

#include <array>
#include <cstdint>
#include <memory>

class SettingViewController;

class BookEnvironmentViewDelegate {
public:
    virtual ~BookEnvironmentViewDelegate() = default;
    // A theme: 0 default, 7 parchment, 2 green, 8 night.
    virtual void readingThemeOptionChanged(int32_t) {}
    // The brightness while the slider moves (0 to 1), then its release.
    virtual void setLightDegree(float) {}
    virtual void lightSelectedDone() {}
    // The colour screen has closed: the stored theme (9 or 10) shown with
    // the wheel's colours (its bgColor and textColor).
    virtual void readingThemeOptionChangedByColorWheel(const CustomReadingColorData&) {}
    virtual void popupTheme(const std::shared_ptr<pf::CViewController>&) {}
    virtual void dismissTheme() {}
    // The settings root of the reading screen (its settings, the lock).
    virtual SettingViewController* settingViewController() const { return nullptr; }
    // A phone's colour screen: the orientation lock remembered and forced,
    // given back when the colour screen posts its orientation notice.
    virtual void lockScreenForColorWheel() {}
    // The panel's popover closed, no panel current.
    virtual void dismissEnvironmentPopover() {}
};

class BookEnvironmentViewController : public pf::CViewController, public ColorWheelViewControllerDelegate {
public:
    // The themes of the buttons, left to right, and of the add button.
    static constexpr std::array<int32_t, 4> kThemes = {0, 7, 2, 8};
    static constexpr int32_t kAddButtonTag = 9;
    static constexpr double kButtonSide = 41;
    static constexpr const char* kCheckMarkPicture = "BookView_ColorCheckMark.png";
    // The popover's content.
    static constexpr double kPanelWidth = 270;
    static constexpr double kPanelHeight = 159;
    static constexpr double kTabletPanelWidth = 285;
    static constexpr double kTabletPanelHeight = 250;
    // The colour screen as a tablet shows it over the reading view.
    static constexpr double kColorScreenHeightForCentre = 481;

    static std::shared_ptr<BookEnvironmentViewController> init()
    {
        return std::make_shared<BookEnvironmentViewController>();
    }
    // The popover's content size on this device.
    static pf::CSize PanelSize();

    void setDelegateDataSource(std::weak_ptr<BookEnvironmentViewDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    // The slider's brightness, 0 to 1.
    void setSliderValue(float value);
    // Places the check mark for a theme number (0, 2, 7, 8 over their
    // buttons; 9 leaves it; 10 hides it; any other over parchment).
    void setBackGroundColor(int32_t theme);
    // A theme chosen: the usage event, the mark over the button, the delegate.
    void changeColor(int32_t theme) override;
    // The add button: the custom colour screen.
    void initColorWheel();
    void colorWheelStopChangeColor(ColorWheelView& wheel) override;
    void readingThemeOptionChangedByColorWheel(ColorWheelView& wheel) override;
    void hideCheckMark() override;
    void willRotateToInterfaceOrientation(int orientation, double duration);
    unsigned SupportedInterfaceOrientations() override;

    pf::CSlider* slider() const { return m_brightSlider.get(); }
    // The button of the theme at that place (0-3; 4 the add button), or null.
    pf::CButton* themeButton(size_t index) const { return index < m_buttons.size() ? m_buttons[index].get() : nullptr; }
    pf::CImageView* checkImageView() const { return m_checkImageView.get(); }
    pf::CView* sliderView() const { return m_sliderView.get(); }
    pf::CView* environmentView() const { return m_environmentView.get(); }
    pf::CScrollView* environmentScrollView() const { return m_environmentScrollView.get(); }
    pf::CView* cropHintView() const { return m_cropHintView.get(); }
    // The colour screen while it is open.
    const std::shared_ptr<ColorWheelViewController>& colorWheelViewController() const { return m_colorWheel; }

    const char* ClassName() const override { return "BookEnvironmentViewController"; }

protected:
    void LoadView() override;

private:
    void initBackGround();
    void initEnvironmentView();
    void initSliderView();
    void initBottomView();
    void PlaceMark(size_t buttonIndex);

    std::weak_ptr<BookEnvironmentViewDelegate> m_delegate;
    std::shared_ptr<pf::CView> m_sliderView;
    std::shared_ptr<pf::CSlider> m_brightSlider;
    std::shared_ptr<pf::CView> m_environmentView;
    std::shared_ptr<pf::CScrollView> m_environmentScrollView;
    std::shared_ptr<pf::CImageView> m_checkImageView;
    std::shared_ptr<pf::CView> m_cropHintView;
    std::array<std::shared_ptr<pf::CButton>, 5> m_buttons;
    std::shared_ptr<ColorWheelViewController> m_colorWheel;
    float m_value = 0;
    int32_t m_theme = 0;
};
