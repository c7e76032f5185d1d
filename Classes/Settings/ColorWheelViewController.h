// The custom colour screen: the reader composes a text colour and a
// background colour (or picks a background picture) on a two-knob colour
// wheel, each colour's brightness on an upright bar beside it, and sees
// them in a preview box with a sample text. OK writes them into the
// reader's custom colours (theme 10 for the colours, 9 for the picture) and
// saves; Cancel gives back the theme the screen was opened with.
//
// Main thread only.
#pragma once

#include "Classes/Settings/BrightSliderView.h"
#include "Classes/Settings/ColorWheelView.h"
#include "Platform/Graphics/Image.h"
#include "Platform/System/ImagePicker.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pf {
class CButton;
class CImageView;
class CLabel;
class CPopoverController;
class CSegmentedControl;
class CSlider;
} // namespace pf

class SettingViewController;

class ColorWheelViewControllerDelegate {
public:
    virtual ~ColorWheelViewControllerDelegate() = default;
    // The screen closed by OK, or by Cancel from a custom theme.
    virtual void colorWheelStopChangeColor(ColorWheelView& wheel) = 0;
    // Cancel from a theme of the panel's: the reading screen is told, then
    // the theme is chosen again as its button chooses it.
    virtual void readingThemeOptionChangedByColorWheel(ColorWheelView&) {}
    virtual void changeColor(int32_t) {}
    // A picture was picked: the panel's mark no longer names a theme.
    virtual void hideCheckMark() {}
};

class ColorWheelViewController : public pf::CViewController,
                                 public ColorWheelViewDelegate,
                                 public pf::IImagePickerDelegate {
public:
    static constexpr const char16_t* kOrientationNotification = u"READINGVIEWORIENTATIONCHANGNOTIFICATION";
    static constexpr double kTabletWidth = 434;
    static constexpr double kTabletHeight = 520;
    static constexpr const char* kCustomBackgroundFile = "Custom_Background.jpg";
    // The reading theme's usage event; value 1: the reader's own.
    static constexpr int kReadingThemeEvent = 8;

    static std::shared_ptr<ColorWheelViewController> init() { return std::make_shared<ColorWheelViewController>(); }

    void setDelegate(std::weak_ptr<ColorWheelViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // The settings root whose settings the screen edits and saves.
    void setSettingViewController(std::weak_ptr<SettingViewController> root)
    {
        m_settingViewController = std::move(root);
    }

    // A knob moved or became current (the wheel's delegate).
    void colorWheelDidChangeColor(ColorWheelView& wheel) override;
    void colorWheelDidSelectKnob(ColorWheelView& wheel, int32_t knob) override;
    // The bar moved (slider), or the current knob changed (null): the
    // cursor follows the bar's value.
    void changeBrightness(pf::CSlider* slider);
    void changeBrightnessDone() {}
    // 0 the background colour, 1 the background picture.
    void switchBettweenBgColorAndBgPic();
    // The image picker: in a popover on tablets, over the screen on phones.
    void addNewBackgroundColor();
    void DidFinishPickingImage(pf::CImagePickerController& picker, const pf::CImage& image) override;
    void DidCancel(pf::CImagePickerController& picker) override;
    // Writes the picture, drawn stretched to the screen's size, as the
    // reader's background; true when written. A picture that is empty or
    // larger than an image may be leaves the file as it was.
    bool saveCustomImageBackground(const pf::CImage& image);
    // The reader's picture, or an empty image.
    static pf::CImage getCustomBackgroundImage();
    static std::string customBackgroundPath();
    void confirmSetting();
    void cancelSetting();
    void handleStatusBarState();
    void colorWheelStopChangeColor(ColorWheelView& wheel);

    ColorWheelView* colorWheel() const { return m_colorWheel.get(); }
    pf::CImageView* backgroundColorView() const { return m_backgroundColorView.get(); }
    pf::CLabel* textColorLabel() const { return m_textColorLabel.get(); }
    BrightSliderView* sliderView() const { return m_sliderView.get(); }
    pf::CSlider* brightnessSlider() const { return m_brightnessSlider.get(); }
    pf::CView* sliderContentView() const { return m_sliderContentView.get(); }
    pf::CSegmentedControl* segmentedControl() const { return m_segmentedControl.get(); }
    pf::CImageView* cursor() const { return m_cursor.get(); }
    pf::CButton* imagePickerButton() const { return m_imagePickerButton.get(); }
    pf::CButton* cancelButton() const { return m_cancelButton.get(); }
    pf::CButton* okButton() const { return m_okButton.get(); }
    float textBrightness() const { return m_textBrightness; }
    float bgBrightness() const { return m_bgBrightness; }
    int32_t preReadingThemeType() const { return m_preReadingThemeType; }
    const pf::CImage& picBackgroundImage() const { return m_picBackgroundImage; }
    pf::CImagePickerController* imagePicker() const { return m_picker.get(); }

    unsigned SupportedInterfaceOrientations() override;
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;
    const char* ClassName() const override { return "ColorWheelViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    void initViewForiPad();
    void initViewForiPhone();
    void Build(double width, double height, bool tablet);
    void LoadStoredColors();
    void PlaceCursor(float value, bool animated);
    void DismissPicker();
    void Close();
    std::shared_ptr<SettingViewController> Root() const { return m_settingViewController.lock(); }

    std::weak_ptr<ColorWheelViewControllerDelegate> m_delegate;
    std::weak_ptr<SettingViewController> m_settingViewController;
    std::shared_ptr<ColorWheelView> m_colorWheel;
    std::shared_ptr<pf::CImageView> m_backgroundColorView;
    std::shared_ptr<pf::CLabel> m_textColorLabel;
    std::shared_ptr<BrightSliderView> m_sliderView;
    std::shared_ptr<pf::CSlider> m_brightnessSlider;
    std::shared_ptr<pf::CView> m_sliderContentView;
    std::shared_ptr<pf::CSegmentedControl> m_segmentedControl;
    std::shared_ptr<pf::CImageView> m_cursor;
    std::shared_ptr<pf::CButton> m_imagePickerButton;
    std::shared_ptr<pf::CButton> m_cancelButton;
    std::shared_ptr<pf::CButton> m_okButton;
    float m_textBrightness = 1;
    float m_bgBrightness = 1;
    pf::CColor m_textColorBeforeChanged;
    pf::CColor m_bgColorBeforeChanged;
    int32_t m_preReadingThemeType = 0;
    pf::CImage m_picBackgroundImage;
    std::shared_ptr<pf::CImagePickerController> m_picker;
    std::shared_ptr<pf::CPopoverController> m_popController;
};
