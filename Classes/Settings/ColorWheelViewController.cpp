/*
 * Lets the reader mix a text and a background colour, or put a picture behind the page. LoadView
 * makes a bare view, Build fills it, and LoadStoredColors then sets the controls from the
 * settings, so it needs Build's views. Hue and saturation come from the wheel's current knob and
 * brightness from the bar; the two knobs keep separate brightnesses, and a change to either input
 * remixes one colour for the preview and the wheel. Theme changes reach the shared settings at
 * once, but confirmSetting alone saves them and cancelSetting puts the earlier theme back. A
 * picked picture stays in memory until confirmed.
 */
#include "Classes/Settings/ColorWheelViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Transform.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/SegmentedControl.h"
#include "Platform/Views/Controls/Slider.h"
#include "Platform/Views/Popover.h"

#include <algorithm>
#include <cmath>

namespace {

// Half a turn in radians; the bar and its cursor are turned by minus half of this, a quarter turn.
constexpr double kWheelHalfTurn = 3.14159265358979323846;
// The themes of the two modes.
constexpr int32_t kWheelPictureTheme = 9;
constexpr int32_t kWheelColorTheme = 10;
// From this platform on the bar's own track hides under the strip, and
// phones move the screen below the status bar.
constexpr double kNewStylePlatform = 793;
constexpr double kPreviewHeight = 72;
constexpr double kBarLength = 230;
constexpr double kBarThickness = 25;
constexpr double kPickerButtonSide = 40;
// The bar's usable length over the strip, and the cursor's offsets.
constexpr double kCursorTravel = 0.89;
constexpr double kCursorLeft = 8;
constexpr double kCursorRise = 18;

// Brings a brightness into 0 to 1. A value that is no finite number becomes 1, so a damaged
// setting shows the colour at full strength instead of black: 1.7 gives 1, -0.2 gives 0, NaN gives
// 1.
float UsableBrightness(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f; }

// Rebuilds an opaque colour from the settings. Components are clamped to 0 to 1, and one that is
// not finite counts as 0. The finiteness test must come first, because clamp passes a NaN through
// unchanged.
pf::CColor StoredColor(const CustomColor& c)
{
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return pf::MakeColor(unit(c.colorR), unit(c.colorG), unit(c.colorB), 1);
}

// Drops the colour's own brightness on purpose: callers pass the wheel's colour, which is at full
// brightness, and mix in the brightness kept for the knob.
void HueAndSaturation(const pf::CColor& color, float* hue, float* saturation)
{
    float brightness = 0;
    HueSaturationBrightnessOf(color, hue, saturation, &brightness);
}

} // namespace

void ColorWheelViewController::LoadView()
{
    if (pf::CurrentDevice().IsTablet())
        initViewForiPad();
    else
        initViewForiPhone();
}

void ColorWheelViewController::initViewForiPad()
{
    auto view = pf::CView::Create(pf::MakeRect(0, 0, kTabletWidth, kTabletHeight));
    SetView(view);
}

void ColorWheelViewController::initViewForiPhone()
{
    auto view = pf::CView::Create(pf::MakeRect(0, 0, 320, pf::CurrentDevice().IsTallPhone() ? 568 : 480));
    SetView(view);
}

void ColorWheelViewController::ViewDidLoad()
{
    pf::CView& view = *View();
    const bool tablet = pf::CurrentDevice().IsTablet();
    view.SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                             pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    view.SetBackgroundColor(std::nullopt);
    Build(view.Bounds().size.width, view.Bounds().size.height, tablet);
    LoadStoredColors();
}

// The order of the AddSubview calls matters: later views lie over earlier ones, and the background
// picture must stay first because LoadStoredColors moves the subviews from index 1 on and leaves
// that one in place.
void ColorWheelViewController::Build(double W, double H, bool tablet)
{
    pf::CView& view = *View();
    const SettingUtilities& art = SettingUtilities::sharedInstance();
    view.AddSubview(tablet ? art.getColorWheelBackgroundImageView()
                           : art.getColorWheelBackgroundImageViewForiPhone(float(H)));
    // The handlers below capture this without owning it, and the weak pointer names the controller
    // as their owner. It is empty unless a shared_ptr already holds the controller when the view
    // loads.
    const std::weak_ptr<void> owner = weak_from_this();
    m_cancelButton = art.getButtonWithTitle(SettingUtilities::localized(u"STRING_CANCEL"));
    m_cancelButton->SetFrame(tablet ? pf::MakeRect(10, 8, 53, 30) : pf::MakeRect(10, 8, 53, 31));
    m_cancelButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { cancelSetting(); });
    view.AddSubview(m_cancelButton);
    m_okButton = art.getButtonWithTitle(SettingUtilities::localized(u"BUTTON_OK"));
    m_okButton->SetFrame(tablet ? pf::MakeRect(371, 8, 53, 30) : pf::MakeRect(257, 8, 53, 31));
    m_okButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { confirmSetting(); });
    view.AddSubview(m_okButton);

    // The wheel, and its shadow centred over it.
    const pf::CImage shadow = pf::CImage::Named("BookView_circleShadow.png");
    // If the shadow picture is missing, 247 by 247 stands in, so the wheel still gets a usable
    // size. The wheel is 2 smaller each way, which lets the shadow overlap its rim by 1 on every
    // side. With 247 the side is 245 and the wheel's radius 245 / 2 - 1 = 121.5; on a view 320
    // wide its left edge is 320 / 6 - 245 / 6 = 12.5, cut to 12.
    const pf::CSize shadowSize = shadow ? shadow.Size() : pf::MakeSize(247, 247);
    const double side = std::max(0.0, double(shadowSize.width) - 2),
                 sideH = std::max(0.0, double(shadowSize.height) - 2);
    const double wheelX = tablet ? std::trunc(W / 3 - side / 3) : std::trunc(W / 6 - side / 6);
    const double wheelY = std::trunc((tablet || pf::CurrentDevice().IsTallPhone() ? 0.33 : 0.3) * H);
    m_colorWheel = std::make_shared<ColorWheelView>(pf::MakeRect(wheelX, wheelY, side, sideH));
    // From here on the wheel can call back while the preview and the slider do not exist yet,
    // which is why both delegate methods test for a missing view first.
    m_colorWheel->setDelegate(this);
    m_colorWheel->continuous = true;
    view.AddSubview(m_colorWheel);
    auto shadowView = std::make_shared<pf::CImageView>(shadow);
    shadowView->SetCenter(m_colorWheel->Center());
    // The shadow lies over the wheel, so it must not take touches or the knobs could not be
    // dragged.
    shadowView->SetUserInteractionEnabled(false);
    view.AddSubview(shadowView);

    // The preview in its frame, the triangle under the frame.
    const double previewW = tablet ? 326 : 300;
    const double previewY = tablet ? 72 : pf::CurrentDevice().IsTallPhone() ? 82 : 57;
    const pf::CRect preview = pf::MakeRect(W / 2 - previewW / 2, previewY, previewW, kPreviewHeight);
    auto previewFrame = std::make_shared<pf::CImageView>(
        pf::MakeRect(preview.origin.x - 2, preview.origin.y - 2, preview.size.width + 4, preview.size.height + 4));
    previewFrame->SetImage(pf::CImage::Named("BookView_bolder&shadow.png").Stretchable(7, 7));
    view.AddSubview(previewFrame);
    const pf::CImage triangle = pf::CImage::Named("BookView_ColorWheelTriangle.png");
    auto triangleView = std::make_shared<pf::CImageView>(triangle);
    // Centred on the frame's lower edge, so half of the triangle hangs below it.
    triangleView->SetCenter(pf::MakePoint(pf::MidX(previewFrame->Frame()), pf::MaxY(previewFrame->Frame())));
    view.AddSubview(triangleView);
    m_backgroundColorView = std::make_shared<pf::CImageView>(preview);
    m_backgroundColorView->SetCornerRadius(6);
    m_backgroundColorView->SetClipsToBounds(true);
    m_backgroundColorView->SetBackgroundColor(pf::MakeColor(1, 0, 0, 1));
    view.AddSubview(m_backgroundColorView);
    m_textColorLabel = pf::CLabel::Create(pf::MakeRect(0, 0, preview.size.width, preview.size.height));
    m_textColorLabel->SetBackgroundColor(std::nullopt);
    m_textColorLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_textColorLabel->SetTextColor(pf::MakeColor(1, 1, 1, 1));
    const std::vector<std::string>& languages = pf::CurrentDevice().languages;
    // The comparison is exact: a first language such as en-GB, like an empty list, takes the bold
    // system font and the label's default line count.
    if (!languages.empty() && languages.front() == "en") {
        m_textColorLabel->SetFont(pf::CFont::Named("Georgia", 24));
        m_textColorLabel->SetNumberOfLines(0);
    } else {
        m_textColorLabel->SetFont(pf::CFont::BoldSystemFont(30));
    }
    m_textColorLabel->SetText(SettingUtilities::localized(u"STRING_CUSTOM_READINGCOLOR_LABELTEXT"));
    m_backgroundColorView->AddSubview(m_textColorLabel);

    // The brightness bar, turned so that brightness grows upwards.
    m_sliderContentView = pf::CView::Create(
        pf::MakeRect(W / 2 + (tablet ? 20 : 15), (tablet ? 0.56 : 0.53) * H, kBarLength, kBarThickness));
    m_sliderContentView->SetBackgroundColor(std::nullopt);
    auto barFrame = std::make_shared<pf::CImageView>(pf::MakeRect(-2, -2, kBarLength + 4, kBarThickness + 4));
    barFrame->SetImage(pf::CImage::Named("BookView_bolder&shadow.png").Stretchable(9, 9));
    m_sliderContentView->AddSubview(barFrame);
    m_sliderView = std::make_shared<BrightSliderView>(pf::MakeRect(0, 0, kBarLength, kBarThickness));
    m_sliderContentView->AddSubview(m_sliderView);
    m_brightnessSlider = pf::CSlider::Create(pf::MakeRect(0, 0, kBarLength, kBarThickness));
    m_brightnessSlider->SetRange(0, 1);
    // The slider stays in front of the strip to take the touches and is made nearly transparent so
    // that the strip shows through. The test is strict: a version of exactly 793 keeps the opaque
    // bar.
    m_brightnessSlider->SetAlpha(pf::CurrentDevice().coreFoundationVersion > kNewStylePlatform ? 0.05 : 1);
    m_brightnessSlider->AddTarget(owner, pf::kControlEventValueChanged,
                                  [this](pf::CControl&) { changeBrightness(m_brightnessSlider.get()); });
    m_brightnessSlider->AddTarget(owner, pf::kControlEventTouchUpInside | pf::kControlEventTouchUpOutside,
                                  [this](pf::CControl&) { changeBrightnessDone(); });
    m_sliderContentView->AddSubview(m_brightnessSlider);
    // The quarter turn runs counter-clockwise on the screen, so the slider's left end, 0, comes to
    // the bottom. Afterwards the view's frame is upright, and PlaceCursor relies on that when it
    // takes the frame's height as the bar's length.
    m_sliderContentView->SetTransform(pf::MakeRotation(-kWheelHalfTurn / 2));
    view.AddSubview(m_sliderContentView);
    m_cursor = std::make_shared<pf::CImageView>(pf::CImage::Named("BookView_cursor.png"));
    m_cursor->SetTransform(pf::MakeRotation(-kWheelHalfTurn / 2));
    m_cursor->SetUserInteractionEnabled(false);
    view.AddSubview(m_cursor);

    // The mode: colour or picture, and the picker's button at its right.
    m_segmentedControl =
        pf::CSegmentedControl::Create({SettingUtilities::localized(u"STRING_CUSTOM_READINGBACKGROUNDCOLOR"),
                                       SettingUtilities::localized(u"STRING_CUSTOM_READINGBACKGROUNDPIC")});
    m_segmentedControl->SetFrame(tablet ? pf::MakeRect(previewFrame->Frame().origin.x, 450, previewW, 40)
                                        : pf::MakeRect(10, pf::CurrentDevice().IsTallPhone() ? 480 : 410, 300, 40));
    m_segmentedControl->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    m_segmentedControl->AddTarget(owner, pf::kControlEventValueChanged,
                                  [this](pf::CControl&) { switchBettweenBgColorAndBgPic(); });
    view.AddSubview(m_segmentedControl);
    const pf::CRect control = m_segmentedControl->Frame();
    // A square in the lower right corner of the control. With the phone's control at x 10 and
    // width 300 it spans 270 to 310, over the end of the picture segment, so it is hidden in
    // colour mode to leave the control free.
    m_imagePickerButton =
        pf::CButton::Create(pf::MakeRect(pf::MaxX(control) - kPickerButtonSide, pf::MaxY(control) - kPickerButtonSide,
                                         kPickerButtonSide, kPickerButtonSide));
    m_imagePickerButton->SetImage(pf::CImage::Named("BookView_ImagePickerButton.png"), pf::kControlStateNormal);
    m_imagePickerButton->AddTarget(owner, pf::kControlEventTouchUpInside,
                                   [this](pf::CControl&) { addNewBackgroundColor(); });
    view.AddSubview(m_imagePickerButton);
}

// Meant to run once, after Build: the closing shift for phones adds to the present frames, so a
// second run would move the views down again.
void ColorWheelViewController::LoadStoredColors()
{
    const auto root = Root();
    std::shared_ptr<BookSettingData> settings = root ? root->settingData() : nullptr;
    // Missing settings, or missing parts of them, fall back to default-constructed values, so the
    // steps below need no further tests for null colours.
    const CustomReadingColorData stored =
        settings && settings->customReadingColor ? *settings->customReadingColor : CustomReadingColorData{};
    const CustomColor text = stored.textColor ? *stored.textColor : CustomColor{};
    const CustomColor bg = stored.bgColor ? *stored.bgColor : CustomColor{};
    // Both brightnesses must be set before the knobs are placed, because placing them calls
    // colorWheelDidChangeColor, which mixes these values into the preview and the wheel's colours.
    m_textBrightness = UsableBrightness(text.brightness);
    m_bgBrightness = UsableBrightness(bg.brightness);
    // Kept for the whole visit: cancelSetting gives these colours back, and confirmSetting falls
    // back on the background one if the wheel has none.
    m_textColorBeforeChanged = StoredColor(text);
    m_bgColorBeforeChanged = StoredColor(bg);
    m_colorWheel->setTextColor(m_textColorBeforeChanged);
    m_colorWheel->setBackgroundColor(m_bgColorBeforeChanged);
    m_brightnessSlider->SetValue(m_textBrightness);
    m_colorWheel->placeKnobsFromColors();
    // The stored centres win over the colours' places: a knob keeps the
    // spot the reader left it on. Damaged centres come back inside.
    m_colorWheel->setTextKnobCenter(pf::MakePoint(text.knobX, text.knobY));
    m_colorWheel->setBackgroundKnobCenter(pf::MakePoint(bg.knobX, bg.knobY));
    // The screen opens with the background knob current. The slider must then hold that knob's
    // brightness before changeBrightness runs, since that call stores the slider's value as the
    // current knob's brightness; with the text value still in it, the background would take on the
    // text's brightness.
    m_colorWheel->setCurrentKnob(ColorWheelView::kBackgroundKnob);
    m_brightnessSlider->SetValue(m_bgBrightness);
    changeBrightness(m_brightnessSlider.get());

    // The colour theme is written first so that switchBettweenBgColorAndBgPic sees a difference
    // only when a picture is wanted. Coming from theme 9, segment 1 meets theme 10 and the picture
    // mode is set up; coming from theme 10 or any other, segment 0 meets theme 10 and the call
    // returns at once. The earlier theme is remembered for cancelSetting.
    m_preReadingThemeType = settings ? settings->readingThemeType : 0;
    if (settings)
        settings->readingThemeType = kWheelColorTheme;
    const bool picture = m_preReadingThemeType == kWheelPictureTheme;
    m_segmentedControl->SetSelectedSegmentIndex(picture ? 1 : 0);
    switchBettweenBgColorAndBgPic();
    // Needed because the early return in the call above leaves the button as Build made it, which
    // is not hidden.
    m_imagePickerButton->SetHidden(!picture);
    if (!pf::CurrentDevice().IsTablet() && pf::CurrentDevice().coreFoundationVersion > kNewStylePlatform) {
        const auto& subviews = View()->Subviews();
        // Starts at 1 to leave the background picture where it is. The cursor is already placed by
        // now and moves along with the bar.
        for (size_t i = 1; i < subviews.size(); ++i) {
            pf::CRect frame = subviews[i]->Frame();
            frame.origin.y += 20;
            subviews[i]->SetFrame(frame);
        }
    }
}

void ColorWheelViewController::colorWheelDidChangeColor(ColorWheelView& wheel)
{
    if (!m_backgroundColorView)
        return;
    // The wheel's colour is at full brightness, so the current knob's own brightness is mixed in
    // here: hue 0, saturation 1 and brightness 0.5 give red 0.5, green 0, blue 0. The wheel's
    // colour setters only store the result, so handing it back does not call this method again.
    float h = 0, s = 0;
    HueAndSaturation(wheel.currentColor(), &h, &s);
    if (wheel.currentKnob() == ColorWheelView::kBackgroundKnob) {
        const pf::CColor color = pf::MakeColorHSB(h, s, m_bgBrightness);
        // In picture mode the preview shows the picture, which a plain colour must not replace.
        if (m_segmentedControl->SelectedSegmentIndex() != 1)
            m_backgroundColorView->SetBackgroundColor(color);
        wheel.setBackgroundColor(color);
    } else {
        const pf::CColor color = pf::MakeColorHSB(h, s, m_textBrightness);
        m_textColorLabel->SetTextColor(color);
        wheel.setTextColor(color);
    }
    // The strip gets the colour at full brightness, not the mixed one, as it shows the range the
    // bar can choose from.
    m_sliderView->setCurrentColor(wheel.currentColor());
}

void ColorWheelViewController::colorWheelDidSelectKnob(ColorWheelView& wheel, int32_t knob)
{
    if (!m_brightnessSlider)
        return;
    // The bar is shared by the two knobs, so it moves to the brightness remembered for the chosen
    // one. The null argument then makes changeBrightness move only the cursor: choosing a knob
    // must not remix or store a colour.
    m_brightnessSlider->SetValue(knob == ColorWheelView::kTextKnob ? m_textBrightness : m_bgBrightness, true);
    changeBrightness(nullptr);
    m_sliderView->setCurrentColor(wheel.currentColor());
}

// Puts the cursor beside the bar for a brightness from 0 at the bottom to 1 at the top. For a bar
// 230 high, its top lies 230 - 18 = 212 below the bar's top at 0 and 230 - 204.7 - 18 = 7.3 below
// it at 1. The bar's frame is read on each call, so the cursor follows a bar that has been moved.
void ColorWheelViewController::PlaceCursor(float value, bool animated)
{
    const pf::CRect content = m_sliderContentView->Frame();
    const pf::CSize size = m_cursor->Frame().size;
    const auto place = [this, content, size, value] {
        m_cursor->SetFrame(pf::MakeRect(content.origin.x - kCursorLeft,
                                        content.origin.y + content.size.height -
                                            kCursorTravel * content.size.height * value - kCursorRise,
                                        size.width, size.height));
    };
    if (animated)
        pf::AnimateWithDuration(0.2, 0, place);
    else
        place();
}

// With a slider, mixes its value into the current knob's colour and stores both the brightness and
// the colour. With null, only the cursor glides to the slider's present value.
void ColorWheelViewController::changeBrightness(pf::CSlider* slider)
{
    if (!slider) {
        PlaceCursor(m_brightnessSlider->Value(), true);
        return;
    }
    const float value = UsableBrightness(slider->Value());
    // Hue and saturation are taken from the knob's place, not from the stored colour, because at
    // brightness 0 every colour is black and has lost them. A knob on pure red slid down to 0 and
    // back up to 0.5 thus gives red 0.5 again, not grey.
    float h = 0, s = 0;
    HueAndSaturation(m_colorWheel->currentColor(), &h, &s);
    const pf::CColor color = pf::MakeColorHSB(h, s, value);
    if (m_colorWheel->currentKnob() != ColorWheelView::kTextKnob) {
        if (m_segmentedControl == nullptr || m_segmentedControl->SelectedSegmentIndex() != 1)
            m_backgroundColorView->SetBackgroundColor(color);
        m_bgBrightness = value;
        m_colorWheel->setBackgroundColor(color);
    } else {
        m_textColorLabel->SetTextColor(color);
        m_textBrightness = value;
        m_colorWheel->setTextColor(color);
    }
    // Not animated, so that the cursor keeps up with the finger during a drag.
    PlaceCursor(value, false);
}

// Brings the wheel, the preview and the theme in line with the chosen segment. The theme in the
// settings records the present mode, so a call that finds both in agreement changes nothing.
void ColorWheelViewController::switchBettweenBgColorAndBgPic()
{
    const auto root = Root();
    const std::shared_ptr<BookSettingData> settings = root ? root->settingData() : nullptr;
    const int segment = m_segmentedControl->SelectedSegmentIndex();
    const int32_t theme = settings ? settings->readingThemeType : kWheelColorTheme;
    if ((segment == 0 && theme == kWheelColorTheme) || (segment == 1 && theme == kWheelPictureTheme))
        return;
    if (segment == 1) {
        m_colorWheel->setPictureMode(true);
        // A picture picked during this visit wins over the saved file, since it is not written
        // until the reader confirms.
        const pf::CImage picture = m_picBackgroundImage ? m_picBackgroundImage : getCustomBackgroundImage();
        m_backgroundColorView->SetBackgroundPattern(picture);
        // With no picture to show, the preview is cleared so that the last colour does not pass
        // for the background.
        if (!picture)
            m_backgroundColorView->SetBackgroundColor(std::nullopt);
        // The button starts 20 to the left and slides back to its place. The animation holds its
        // own share of the button, so the button outlives the block that moves it.
        const pf::CRect home = m_imagePickerButton->Frame();
        m_imagePickerButton->SetFrame(pf::Offset(home, -20, 0));
        m_imagePickerButton->SetHidden(false);
        pf::AnimateWithDuration(0.2, 0, [button = m_imagePickerButton, home] { button->SetFrame(home); });
        if (settings)
            settings->readingThemeType = kWheelPictureTheme;
    } else {
        // The background knob comes back on the wheel, and the preview returns to the colour the
        // wheel kept, replacing the picture.
        m_colorWheel->setPictureMode(false);
        m_backgroundColorView->SetBackgroundColor(m_colorWheel->backgroundColor());
        m_imagePickerButton->SetHidden(true);
        if (settings)
            settings->readingThemeType = kWheelColorTheme;
    }
}

void ColorWheelViewController::addNewBackgroundColor()
{
    m_picker = std::make_shared<pf::CImagePickerController>();
    m_picker->SetDelegate(this);
    if (pf::CurrentDevice().IsTablet()) {
        m_popController = pf::CPopoverController::Create(m_picker);
        m_popController->PresentFromRect(pf::MakeRect(350, 450, 30, 40), *View(), pf::kPopoverArrowRight, true);
    } else {
        PresentViewController(m_picker, true);
    }
}

// Closes the picker in whichever way it was shown and lets go of it. On a phone it first checks
// that the picker is what this screen presents, because Close uses the same dismiss call to take
// down the screen itself.
void ColorWheelViewController::DismissPicker()
{
    if (m_popController) {
        m_popController->Dismiss(true);
        m_popController.reset();
    } else if (m_picker && PresentedViewController() == m_picker.get()) {
        DismissViewController(true);
    }
    m_picker.reset();
}

void ColorWheelViewController::DidFinishPickingImage(pf::CImagePickerController&, const pf::CImage& image)
{
    // A picture the device could not hold as an image is no picture: the
    // screen goes on with what it had.
    if (image && pf::IsAcceptableImageSize(image.PixelWidth(), image.PixelHeight())) {
        // Held in memory and shown in the preview only; the file behind the page is left alone
        // until confirmSetting, so cancelling costs the reader nothing.
        m_picBackgroundImage = image;
        if (const auto delegate = m_delegate.lock())
            delegate->hideCheckMark();
        m_backgroundColorView->SetBackgroundPattern(m_picBackgroundImage);
    }
    // Reached for a refused picture as well, so the picker closes either way.
    DismissPicker();
}

void ColorWheelViewController::DidCancel(pf::CImagePickerController&) { DismissPicker(); }

std::string ColorWheelViewController::customBackgroundPath()
{
    return ORGloble::getDocumentsPath() + "/Resources/Background/" + kCustomBackgroundFile;
}

pf::CImage ColorWheelViewController::getCustomBackgroundImage() { return pf::CImage::FromFile(customBackgroundPath()); }

// Draws the picture over the whole screen size and saves it as the custom background. The
// proportions are not kept: a square picture fills a tall screen by being stretched. Returns false
// if any step fails; the event is counted before the checks, so it includes failed attempts.
bool ColorWheelViewController::saveCustomImageBackground(const pf::CImage& image)
{
    ORStatistics::event(kReadingThemeEvent, 1);
    if (!image || !pf::IsAcceptableImageSize(image.PixelWidth(), image.PixelHeight()))
        return false;
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const pf::CSize screen = pf::MakeSize(device.screenWidth, device.screenHeight);
    // The picture drawn first, and the file replaced only by a whole JPEG:
    // a failure on the way leaves the reader's old picture as it was.
    if (!pf::BeginImageContext(screen, true, 1))
        return false;
    pf::CurrentContext()->DrawImageUpright(pf::MakeRect(0, 0, screen.width, screen.height), image);
    // Ends the drawing context begun above; no return may come between the two, or the context
    // would stay open.
    const pf::CImage stretched = pf::EndImageContextWithImage();
    std::vector<uint8_t> jpeg;
    if (!stretched || pf::EncodeJPEG(stretched, 1.0, &jpeg) != 0 || jpeg.empty())
        return false;
    const std::string folder = ORGloble::getDocumentsPath() + "/Resources/Background";
    // The folder has to be there before the write. The result is not tested here, as a missing
    // folder makes the write fail and the method return false.
    pf::CFileManager::MakeFolder(folder, true);
    return pf::WriteFileAtomically(customBackgroundPath(),
                                   std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())) == 0;
}

// Only ever hides the status bar, when the settings say so or cannot be reached; it does not bring
// the bar back.
void ColorWheelViewController::handleStatusBarState()
{
    const auto root = Root();
    const bool shown = root && root->settingData() && root->settingData()->showStatusBar;
    if (!shown)
        pf::CApplication::Shared().SetStatusBarHidden(true, true);
}

// Passes the wheel on to the delegate, which is held weakly: if it is gone, nothing happens.
void ColorWheelViewController::colorWheelStopChangeColor(ColorWheelView& wheel)
{
    if (const auto delegate = m_delegate.lock())
        delegate->colorWheelStopChangeColor(wheel);
}

// Copies the wheel's state into the settings, saves them, then the picture, tells the delegate and
// closes.
void ColorWheelViewController::confirmSetting()
{
    // Telling the delegate and closing may drop the last outside share of this controller; this
    // one keeps it alive to the end of the method.
    const auto keep = shared_from_this();
    const auto root = Root();
    const std::shared_ptr<BookSettingData> settings = root ? root->settingData() : nullptr;
    if (settings) {
        if (!settings->customReadingColor)
            settings->customReadingColor = std::make_shared<CustomReadingColorData>();
        CustomReadingColorData& custom = *settings->customReadingColor;
        if (!custom.textColor)
            custom.textColor = std::make_shared<CustomColor>();
        if (!custom.bgColor)
            custom.bgColor = std::make_shared<CustomColor>();
        const pf::CColor text = m_colorWheel->textColor();
        custom.textColor->colorR = text.red;
        custom.textColor->colorG = text.green;
        custom.textColor->colorB = text.blue;
        custom.textColor->brightness = m_textBrightness;
        // In picture mode the stored background colour and brightness stay as they were, so the
        // reader finds them again on returning to colours.
        if (m_segmentedControl->SelectedSegmentIndex() == 1) {
            settings->readingThemeType = kWheelPictureTheme;
        } else {
            settings->readingThemeType = kWheelColorTheme;
            const pf::CColor bg = m_colorWheel->backgroundColor().value_or(m_bgColorBeforeChanged);
            custom.bgColor->colorR = bg.red;
            custom.bgColor->colorG = bg.green;
            custom.bgColor->colorB = bg.blue;
            custom.bgColor->brightness = m_bgBrightness;
        }
        // The places are saved beside the colours because a colour cannot always give them back:
        // black, for one, has no hue or saturation, so its knob would land in the centre.
        const pf::CPoint textKnob = m_colorWheel->textKnobCenter(), bgKnob = m_colorWheel->backgroundKnobCenter();
        custom.textColor->knobX = textKnob.x;
        custom.textColor->knobY = textKnob.y;
        custom.bgColor->knobX = bgKnob.x;
        custom.bgColor->knobY = bgKnob.y;
        root->saveSettings();
    }
    if (!pf::CurrentDevice().IsTablet()) {
        pf::CNotificationCenter::Default().Post(kOrientationNotification);
        handleStatusBarState();
    }
    // Written before the delegate is told, so that the new file is in place if the delegate loads
    // the background. If saving fails, the earlier file remains and the screen still closes.
    if (m_picBackgroundImage)
        saveCustomImageBackground(m_picBackgroundImage);
    colorWheelStopChangeColor(*m_colorWheel);
    Close();
}

// Undoes the visit without saving: the earlier theme goes back into the settings and the delegate
// is told to show it again.
void ColorWheelViewController::cancelSetting()
{
    const auto keep = shared_from_this();
    const auto root = Root();
    const std::shared_ptr<BookSettingData> settings = root ? root->settingData() : nullptr;
    if (settings)
        settings->readingThemeType = m_preReadingThemeType;
    // For themes 9 and 10 the wheel is loaded with the starting colours and reported as on
    // confirming, with no background colour if a picture was behind the page. Another theme, say
    // 3, does not come from the wheel, so the delegate is asked to change to theme 3 instead.
    if (m_preReadingThemeType == kWheelPictureTheme || m_preReadingThemeType == kWheelColorTheme) {
        m_colorWheel->setTextColor(m_textColorBeforeChanged);
        m_colorWheel->setBackgroundColor(m_preReadingThemeType == kWheelColorTheme
                                             ? std::optional<pf::CColor>(m_bgColorBeforeChanged)
                                             : std::nullopt);
        colorWheelStopChangeColor(*m_colorWheel);
    } else if (const auto delegate = m_delegate.lock()) {
        delegate->readingThemeOptionChangedByColorWheel(*m_colorWheel);
        delegate->changeColor(m_preReadingThemeType);
    }
    if (!pf::CurrentDevice().IsTablet()) {
        pf::CNotificationCenter::Default().Post(kOrientationNotification);
        handleStatusBarState();
    }
    m_picBackgroundImage = pf::CImage{};
    Close();
}

// Does nothing when the screen is not presented, so a second call after it has gone is harmless.
void ColorWheelViewController::Close()
{
    if (PresentingViewController())
        DismissViewController(true);
}

unsigned ColorWheelViewController::SupportedInterfaceOrientations()
{
    return pf::CurrentDevice().IsTablet() ? pf::kOrientationMaskAll : pf::kOrientationMaskPortrait;
}

// The popover points at a fixed rectangle of the view, which a turn of the device displaces, so it
// is taken down at once without animation. A picker presented on a phone has no popover and stays
// up.
void ColorWheelViewController::WillRotateToInterfaceOrientation(pf::EInterfaceOrientation, double)
{
    if (m_popController) {
        m_popController->Dismiss(false);
        m_popController.reset();
        m_picker.reset();
    }
}
