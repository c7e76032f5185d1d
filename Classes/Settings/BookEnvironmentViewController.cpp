/*
 * Builds the panel with the brightness slider, the row of reading themes and the crop gesture
 * hint, and passes the reader's choices to a weakly held delegate. Brightness and theme can be set
 * before the view exists: the values are kept in fields, and LoadView applies them once the
 * controls are made. A theme button moves the check mark and reports its theme, while the add
 * button opens a colour wheel whose colours come back through this controller. Without a delegate
 * the controls still work, but nothing is reported.
 */
#include "Classes/Settings/BookEnvironmentViewController.h"

#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Label.h"

#include <algorithm>
#include <cmath>

namespace {

// The buttons' pictures and left edges, the four themes then the add
// button, each at y 2 in the scroll view.
constexpr const char* kThemePictures[5] = {"BookView_DefaultColor.png", "BookView_BackgroundColor_Parchment.png",
                                           "BookView_BackgroundColor_Green.png", "BookView_BackgroundColor_Black.png",
                                           "BookView_BackgroundColor_Add.png"};
// Looked up rather than computed, because the gaps differ: 51, 50, 48 and 50 points. The first
// four entries must stay in the order of kThemes, since an index found there is used here to place
// the mark.
constexpr double kButtonX[5] = {5, 56, 106, 154, 204};
constexpr double kButtonY = 2;
// The parchment button carries the mark of every theme without a button.
constexpr size_t kParchmentButton = 1;
constexpr int32_t kPanelPictureTheme = 9;
constexpr int32_t kPanelColorTheme = 10;
// The reading theme's usage event; value 0: a theme of the panel's.
constexpr int kThemeEvent = 8;
// The platform whose slider takes tints rather than pictures.
constexpr double kTintedSliderPlatform = 793;
constexpr double kOldStatusBarPlatform = 675;

bool PanelIsTablet() { return pf::CurrentDevice().IsTablet(); }

// The wheel's colours as the reading screen applies them: each RGB with its
// own brightness.
CustomReadingColorData WheelColors(const ColorWheelView& wheel)
{
    // Both colours are written through without a check, so a fresh record must already hold a text
    // and a background colour. The background is dropped again when the wheel has none, which lets
    // the receiver tell "no background chosen" from a real colour.
    CustomReadingColorData colors;
    const auto fill = [](CustomColor& out, const pf::CColor& c) {
        out.colorR = c.red;
        out.colorG = c.green;
        out.colorB = c.blue;
        // Hue and saturation are only needed to make the call; the brightness alone is kept. In
        // HSB it is the largest channel, so red 0.2, green 0.6, blue 0.4 gives 0.6.
        float h = 0, s = 0, b = 0;
        HueSaturationBrightnessOf(c, &h, &s, &b);
        out.brightness = b;
    };
    fill(*colors.textColor, wheel.textColor());
    if (wheel.backgroundColor())
        fill(*colors.bgColor, *wheel.backgroundColor());
    else
        colors.bgColor.reset();
    return colors;
}

} // namespace

pf::CSize BookEnvironmentViewController::PanelSize()
{
    return PanelIsTablet() ? pf::MakeSize(kTabletPanelWidth, kTabletPanelHeight)
                           : pf::MakeSize(kPanelWidth, kPanelHeight);
}

// The root view is set first because each init method adds its part to View(). The two setters
// come last, as they need the slider and the mark; run earlier, they would only store their values
// again and the controls would keep their initial state.
void BookEnvironmentViewController::LoadView()
{
    const pf::CSize size = PanelSize();
    SetView(pf::CView::Create(pf::MakeRect(0, 0, size.width, size.height)));
    View()->SetBackgroundColor(std::nullopt);
    initBackGround();
    initEnvironmentView();
    initSliderView();
    initBottomView();
    setSliderValue(m_value);
    setBackGroundColor(m_theme);
}

void BookEnvironmentViewController::initBackGround()
{
    const bool tablet = PanelIsTablet();
    auto background =
        std::make_shared<pf::CImageView>(tablet ? pf::MakeRect(0, 0, 285, 251) : pf::MakeRect(0, 0, 270, 160));
    background->SetImage(pf::CImage::Named("BookView_SettingScreen.png").Stretchable(7, tablet ? 9 : 10));
    background->SetUserInteractionEnabled(true);
    // Placed at index 0 so that it lies behind the other parts whatever order they are added in.
    View()->InsertSubviewAt(background, 0);
}

void BookEnvironmentViewController::initEnvironmentView()
{
    const bool tablet = PanelIsTablet();
    m_environmentView = pf::CView::Create(tablet ? pf::MakeRect(15, 76, 250, 88) : pf::MakeRect(11, 60, 250, 44));
    m_environmentView->SetBackgroundColor(std::nullopt);
    if (tablet) {
        auto background = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, 250, 88));
        background->SetImage(pf::CImage::Named("BookView_EnvironmentBackground.png").Stretchable(6, 21));
        m_environmentView->AddSubview(background);
        auto title = pf::CLabel::Create(pf::MakeRect(70, 0, 100, 34));
        title->SetText(SettingUtilities::localized(u"STRING_SETTING_READING_THEME_HEADER"));
        title->SetFont(pf::CFont::BoldSystemFont(17));
        title->SetTextColor(SettingUtilities::settingBrown());
        title->SetTextAlignment(pf::ETextAlignment::kCenter);
        title->SetBackgroundColor(std::nullopt);
        m_environmentView->AddSubview(title);
    }
    m_environmentScrollView =
        std::make_shared<pf::CScrollView>(tablet ? pf::MakeRect(0, 38, 250, 54) : pf::MakeRect(0, 0, 250, 44));
    m_environmentScrollView->SetBackgroundColor(std::nullopt);
    // The content ends 5 points past the right edge of the add button, matching the 5 points left
    // of the first one. Moving the last button therefore moves the scrolling limit with it.
    m_environmentScrollView->SetContentSize(pf::MakeSize(kButtonX[4] + kButtonSide + 5, kButtonSide + kButtonY));
    // The handlers capture a plain this and the owner is weak, so the buttons, which this
    // controller holds, do not keep it alive in a cycle. The controller must itself be held by a
    // shared_ptr, or this pointer is empty.
    const std::weak_ptr<void> owner = weak_from_this();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto button = pf::CButton::Create(pf::MakeRect(kButtonX[i], kButtonY, kButtonSide, kButtonSide));
        button->SetBackgroundImage(pf::CImage::Named(kThemePictures[i]), pf::kControlStateNormal);
        button->SetExclusiveTouch(true);
        const bool add = i == 4;
        // The add button has no entry in kThemes, so it takes its own tag, and the index must not
        // reach kThemes when it is 4.
        const int32_t tag = add ? kAddButtonTag : kThemes[i];
        button->SetTag(tag);
        button->AddTarget(owner, pf::kControlEventTouchUpInside, [this, add, tag](pf::CControl&) {
            if (add)
                initColorWheel();
            else
                changeColor(tag);
        });
        m_environmentScrollView->AddSubview(button);
        m_buttons[i] = button;
    }
    m_checkImageView = std::make_shared<pf::CImageView>(pf::MakeRect(kButtonX[0], kButtonY, kButtonSide, kButtonSide));
    m_checkImageView->SetImage(pf::CImage::Named(kCheckMarkPicture));
    // The mark is added after the buttons and covers one of them; with interaction off, it does
    // not take the touches meant for the button beneath.
    m_checkImageView->SetUserInteractionEnabled(false);
    m_environmentScrollView->AddSubview(m_checkImageView);
    m_environmentView->AddSubview(m_environmentScrollView);
    View()->AddSubview(m_environmentView);
}

void BookEnvironmentViewController::initSliderView()
{
    m_sliderView = pf::CView::Create(PanelIsTablet() ? pf::MakeRect(15, 20, 250, 44) : pf::MakeRect(11, 10, 250, 44));
    m_sliderView->SetBackgroundColor(std::nullopt);
    auto background = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, 250, 44));
    background->SetImage(pf::CImage::Named("BookView_SliderBackground.png").Stretchable(7, 9));
    m_sliderView->AddSubview(background);
    m_brightSlider = pf::CSlider::Create(pf::MakeRect(13, 0, 220, 44));
    m_brightSlider->SetRange(0, 1);
    m_brightSlider->SetThumbImage(pf::CImage::Named("BookView_SliderThumbImage.png"));
    m_brightSlider->SetMinimumValueImage(pf::CImage::Named("BookView_BrightMin.png"));
    m_brightSlider->SetMaximumValueImage(pf::CImage::Named("BookView_BrightMax.png"));
    // The comparison is strict: a platform at exactly 793 still gets the track pictures.
    if (pf::CurrentDevice().coreFoundationVersion > kTintedSliderPlatform) {
        m_brightSlider->SetMinimumTrackTintColor(pf::MakeColor(0.91, 0.48, 0.14, 1));
        m_brightSlider->SetMaximumTrackTintColor(pf::MakeColor(0.90, 0.85, 0.81, 1));
    } else {
        m_brightSlider->SetMinimumTrackImage(pf::CImage::Named("BookView_SliderMinImage.png").Stretchable(10, 0));
        m_brightSlider->SetMaximumTrackImage(pf::CImage::Named("BookView_SliderMaxImage.png").Stretchable(10, 0));
    }
    const std::weak_ptr<void> owner = weak_from_this();
    // Each value change goes to the delegate at once, so brightness follows the finger. The end of
    // the drag is reported separately below, for a release outside the slider as well as inside,
    // since a finger often slides off the track.
    m_brightSlider->AddTarget(owner, pf::kControlEventValueChanged, [this](pf::CControl&) {
        if (const auto d = m_delegate.lock())
            d->setLightDegree(m_brightSlider->Value());
    });
    m_brightSlider->AddTarget(owner, pf::kControlEventTouchUpInside | pf::kControlEventTouchUpOutside,
                              [this](pf::CControl&) {
                                  if (const auto d = m_delegate.lock())
                                      d->lightSelectedDone();
                              });
    m_sliderView->AddSubview(m_brightSlider);
    View()->AddSubview(m_sliderView);
}

void BookEnvironmentViewController::initBottomView()
{
    const bool tablet = PanelIsTablet();
    const std::string language = SettingUtilities::firstLanguage();
    // Frames for any language come first and the branches below adjust them, so all three must be
    // settled before the views are made. The picture and label are relative to the hint: on a
    // tablet the text starts at 8 + 70 = 78 in the panel for Japanese, 15 + 65 = 80 for English
    // and 8 + 75 = 83 otherwise.
    pf::CRect hint = tablet ? pf::MakeRect(8, 180, 250, 46) : pf::MakeRect(6, 110, 250, 46);
    pf::CRect picture = tablet ? pf::MakeRect(8, 0, 59, 45) : pf::MakeRect(8, 9, 51, 28);
    pf::CRect label;
    if (language == "ja") {
        label = tablet ? pf::MakeRect(70, 0, 200, 50) : pf::MakeRect(70, 0, 190, 50);
    } else if (language == "en") {
        label = tablet ? pf::MakeRect(65, 10, 200, 30) : pf::MakeRect(70, 10, 190, 30);
        if (tablet) {
            picture = pf::MakeRect(0, 0, 59, 45);
            hint = pf::MakeRect(15, 180, 250, 46);
        }
    } else {
        label = tablet ? pf::MakeRect(75, 10, 200, 30) : pf::MakeRect(75, 10, 190, 30);
    }
    m_cropHintView = pf::CView::Create(hint);
    m_cropHintView->SetBackgroundColor(std::nullopt);
    auto gesture = std::make_shared<pf::CImageView>(picture);
    gesture->SetImage(pf::CImage::Named(tablet ? "BookView_CropGesture.png" : "BookView_CropGesture_iPhone.png"));
    m_cropHintView->AddSubview(gesture);
    auto text = pf::CLabel::Create(label);
    text->SetText(SettingUtilities::localized(u"STRING_SETTING_CROP_INFO"));
    text->SetTextColor(SettingUtilities::settingBrown());
    text->SetNumberOfLines(0);
    text->SetBackgroundColor(std::nullopt);
    text->SetFont(pf::CFont::BoldSystemFont(14));
    text->SetShadow(pf::MakeColor(1, 1, 1, 1), pf::MakeSize(0, 1));
    text->SetClipsToBounds(false);
    m_cropHintView->AddSubview(text);
    View()->AddSubview(m_cropHintView);
}

// Keeps the value within 0 to 1 before storing it: 1.7 becomes 1 and -0.2 becomes 0. The finite
// test must come first, because clamping a NaN would leave it a NaN. Before the view is loaded
// only the field changes.
void BookEnvironmentViewController::setSliderValue(float value)
{
    // A stored brightness that is no number reads as full.
    m_value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    if (m_brightSlider)
        m_brightSlider->SetValue(m_value);
}

// Moves the mark without showing or hiding it. The index must be 0 to 4 and the view must be
// loaded, as neither is checked here.
void BookEnvironmentViewController::PlaceMark(size_t buttonIndex)
{
    m_checkImageView->SetFrame(pf::MakeRect(kButtonX[buttonIndex], kButtonY, kButtonSide, kButtonSide));
}

// Shows a theme set from outside: unlike changeColor, it neither logs an event nor tells the
// delegate.
void BookEnvironmentViewController::setBackGroundColor(int32_t theme)
{
    m_theme = theme;
    if (!m_checkImageView)
        return;
    switch (theme) {
    case kPanelPictureTheme:
        // The reader's picture has no button: the mark stays.
        return;
    case kPanelColorTheme:
        m_checkImageView->SetHidden(true);
        return;
    default:
        break;
    }
    const auto found = std::find(kThemes.begin(), kThemes.end(), theme);
    // The position in kThemes is also the button's index: a theme found third gives index 2 and x
    // 106. One that is not found gets index 1, the parchment button at x 56.
    PlaceMark(found == kThemes.end() ? kParchmentButton : size_t(found - kThemes.begin()));
}

void BookEnvironmentViewController::changeColor(int32_t theme)
{
    ORStatistics::event(kThemeEvent, 0);
    // Called for its effect, not its result: the mark is used unchecked below and exists only once
    // LoadView has run.
    View();
    m_theme = theme;
    const auto found = std::find(kThemes.begin(), kThemes.end(), theme);
    // The mark may have been hidden by a colour wheel choice, so picking a button has to bring it
    // back.
    m_checkImageView->SetHidden(false);
    PlaceMark(found == kThemes.end() ? kParchmentButton : size_t(found - kThemes.begin()));
    if (const auto d = m_delegate.lock())
        d->readingThemeOptionChanged(theme);
}

void BookEnvironmentViewController::hideCheckMark()
{
    if (m_checkImageView)
        m_checkImageView->SetHidden(true);
}

// Ends a wheel session. The colours are copied out before the wheel's controller is released, and
// wheel should not be used after the reset, which may drop its last reference.
void BookEnvironmentViewController::colorWheelStopChangeColor(ColorWheelView& wheel)
{
    hideCheckMark();
    if (const auto d = m_delegate.lock())
        d->readingThemeOptionChangedByColorWheel(WheelColors(wheel));
    m_colorWheel.reset();
}

// Passes the colours on but keeps the wheel and leaves the mark alone, so it can be called
// repeatedly while the wheel is open.
void BookEnvironmentViewController::readingThemeOptionChangedByColorWheel(ColorWheelView& wheel)
{
    if (const auto d = m_delegate.lock())
        d->readingThemeOptionChangedByColorWheel(WheelColors(wheel));
}

// Opens the colour wheel. On a phone the delegate shows it, so without a delegate it is made but
// not shown; on a tablet this controller presents it itself. The settings root is optional and is
// handed over only when the delegate supplies one.
void BookEnvironmentViewController::initColorWheel()
{
    const auto d = m_delegate.lock();
    SettingViewController* root = d ? d->settingViewController() : nullptr;
    auto wheel = ColorWheelViewController::init();
    if (root)
        wheel->setSettingViewController(std::static_pointer_cast<SettingViewController>(root->shared_from_this()));
    wheel->setDelegate(std::static_pointer_cast<BookEnvironmentViewController>(shared_from_this()));
    // Held here until colorWheelStopChangeColor lets it go; opening another wheel replaces it.
    m_colorWheel = wheel;
    if (!PanelIsTablet()) {
        if (d) {
            d->lockScreenForColorWheel();
            d->popupTheme(wheel);
        }
        if (pf::CurrentDevice().coreFoundationVersion < kOldStatusBarPlatform)
            pf::CApplication::Shared().SetStatusBarHidden(true, true);
    } else {
        wheel->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
        PresentViewController(wheel, true);
        // Over the middle of the reading view at the screen's own size.
        if (pf::CView* shown = wheel->View().get(); shown && shown->Superview()) {
            const pf::CSize area = shown->Superview()->Bounds().size;
            // Runs after presenting, because the centring needs the superview's size. Truncation
            // keeps the origin on whole points: a spare width of 485 gives x 242. The top edge is
            // worked out from kColorScreenHeightForCentre, while the height itself is
            // kTabletHeight.
            shown->SetFrame(pf::MakeRect(std::trunc((area.width - ColorWheelViewController::kTabletWidth) / 2),
                                         std::trunc((area.height - kColorScreenHeightForCentre) / 2),
                                         ColorWheelViewController::kTabletWidth,
                                         ColorWheelViewController::kTabletHeight));
        }
    }
    if (d)
        d->dismissEnvironmentPopover();
}

// With the reader's screen lock on, only the present orientation is allowed. If the delegate, the
// settings root or its data is absent, the lock counts as off and all orientations are allowed.
unsigned BookEnvironmentViewController::SupportedInterfaceOrientations()
{
    const auto d = m_delegate.lock();
    SettingViewController* root = d ? d->settingViewController() : nullptr;
    if (root && root->settingData() && root->settingData()->lockReadingScreen)
        return pf::OrientationMask(InterfaceOrientation());
    return pf::kOrientationMaskAll;
}

void BookEnvironmentViewController::willRotateToInterfaceOrientation(int, double)
{
    // The panel keeps its size in a popover on both devices.
}
