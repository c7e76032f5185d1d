// The reading screen's controls: the top, bottom and slider bars, the
// chapter line, the progress slider that previews its target and jumps on
// release, and the one remembered jump taken back and redone.
//
// The jump busy flag (m_isDrawingPage) belongs to the main thread: it is
// set before a jump is queued and cleared when the jump has run (and by
// the kit's donePageDrawing), so a second press while a jump is queued or
// running is ignored. The kit's scene moves only on the main thread, so the
// jump runs there, after the event that asked for it.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Transform.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Slider.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace readingcontrols;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bar heights of the interface files, and the chapter line's size.
constexpr double kTopBarHeight = 44;
constexpr double kBottomBarHeight = 49;
constexpr double kSliderBarHeight = 50;
constexpr double kInfoWidth = 260;
constexpr double kInfoHeight = 60;
constexpr double kInfoGap = 6;

// The image lies over an opaque black fill and stretches in width with its bar. Callers insert the
// view at index 0, so it stays behind the bar's buttons.
std::shared_ptr<pf::CImageView> BarBackground(const pf::CImage& image, double width, double height)
{
    auto view = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, width, height));
    view->SetImage(image);
    view->SetBackgroundColor(pf::MakeColor(0, 0, 0, 1));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    return view;
}

std::shared_ptr<pf::CButton> ImageButton(const char* image, const pf::CRect& frame)
{
    auto button = pf::CButton::Create(frame);
    button->SetImage(pf::CImage::Named(image), pf::kControlStateNormal);
    return button;
}

// The text is copied out, so the result outlives the kit's value. A value that holds no text gives
// nullopt, which the chapter line receives as no chapter.
std::optional<std::u16string> TextOf(const pf::CValue& value)
{
    const std::u16string* text = value.TextValue();
    return text ? std::optional<std::u16string>(*text) : std::nullopt;
}

// A number of the kit's dictionary as a page: anything that is no page
// (too large, not finite) reads as 0.
int32_t PageOf(const pf::CValue& value)
{
    // The range is checked on the real number before anything is narrowed: 3000000000 reads as 0
    // instead of wrapping to a negative page. The finite test is needed as well, since a NaN would
    // pass both comparisons.
    const double number = value.AsReal();
    if (!std::isfinite(number) || number < INT32_MIN || number > INT32_MAX)
        return 0;
    return int32_t(value.AsInteger());
}

// The kit's "percent" is a fraction, and this gives the figure out of a hundred: 0.425 becomes
// 42.5. A value that is not finite becomes 0, so the slider and the labels get a usable number.
float PercentOf(const pf::CValue& position)
{
    const double percent = position.Get(u"percent").AsReal();
    return std::isfinite(percent) ? float(percent * 100) : 0.0f;
}

} // namespace

// ---- building ----

void ReadingViewController::setToolbarStatus()
{
    // The building steps run once, since a second run would insert the backgrounds, buttons and
    // targets again. They dress the controls LayOutControls creates, so that must have run first.
    // The flag is set last, and setInfoView and toolBarAnimition do nothing until it is.
    if (!m_toolbarBuilt) {
        initNavigationView();
        initBottomView();
        initSliderView();
        initCurrentInfoView();
        m_toolbarBuilt = true;
    }
    // This part runs on every call, so the flow and crops buttons can be brought up to date again
    // after the document or its strategy has changed.
    const int32_t type = DocType();
    const auto flowImage = [this](const char* name) {
        m_fixedFlowButton->SetImage(pf::CImage::Named(name), pf::kControlStateNormal);
    };
    switch (type) {
    case 0: {
        // Only type 0 can have the flow button enabled, and then only if the scene says it can
        // switch. Crops are off while strategy 1 is in force.
        m_fixedFlowButton->SetEnabled(m_scene && m_scene->canSwitchStrategy());
        const bool reflow = Strategy() == 1;
        m_cropsButton->SetEnabled(!reflow);
        flowImage(reflow ? "BookView_Flow.png" : "BookView_FixedFlow.png");
        break;
    }
    case 1:
        m_fixedFlowButton->SetEnabled(false);
        m_cropsButton->SetEnabled(true);
        flowImage("BookView_FixedFlow.png");
        break;
    case 2:
    case 3:
        m_fixedFlowButton->SetEnabled(false);
        m_cropsButton->SetEnabled(false);
        flowImage("BookView_Flow.png");
        break;
    // A type not named above leaves both buttons as they were.
    default:
        break;
    }
}

// The bar is dressed and left hidden; toolBarAnimition is what shows it.
void ReadingViewController::initNavigationView()
{
    const double width = View()->Bounds().size.width;
    m_navigationView->InsertSubviewAt(
        BarBackground(pf::CImage::Named("BookView_NaviagtionView.png").Stretchable(10, 10), width, kTopBarHeight), 0);
    m_bookTitleLabel->SetTextColor(TextBrown());
    m_backToShelfButton->SetImage(pf::CImage::Named("BookView_BackButton.png"), pf::kControlStateNormal);
    m_searchButton->SetImage(pf::CImage::Named("BookView_Search.png"), pf::kControlStateNormal);
    m_bookMarkButton->SetImage(pf::CImage::Named("BookView_BookMark.png"), pf::kControlStateNormal);
    // The checked image belongs to the selected state, which setInfoView sets from the position's
    // "hasBookMark", so the image is never swapped by hand.
    m_bookMarkButton->SetImage(pf::CImage::Named("BookView_BookMarkChecked.png"), pf::kControlStateSelected);
    m_navigationView->SetHidden(true);
}

void ReadingViewController::initBottomView()
{
    const double width = View()->Bounds().size.width;
    m_bottomView->InsertSubviewAt(
        BarBackground(pf::CImage::Named("BookView_NaviagtionBottomView.png").Stretchable(2, 10), width,
                      kBottomBarHeight),
        0);
    m_catalogButton->SetImage(pf::CImage::Named("BookView_Outline.png"), pf::kControlStateNormal);
    m_fixedFlowButton->SetImage(pf::CImage::Named("BookView_FixedFlow.png"), pf::kControlStateNormal);
    // The lock image is picked from the setting as it stands when the bar is built.
    m_lockScreenButton->SetImage(
        pf::CImage::Named(settingData().lockReadingScreen ? "BookView_LockScreen.png" : "BookView_unLockScreen.png"),
        pf::kControlStateNormal);
    m_cropsButton->SetImage(pf::CImage::Named("BookView_Crops.png"), pf::kControlStateNormal);
    m_backgroundSetttingButton->SetImage(pf::CImage::Named("BookView_BackGroundSetting.png"), pf::kControlStateNormal);
    m_settingButton->SetImage(pf::CImage::Named("BookView_Settings.png"), pf::kControlStateNormal);
    m_bottomView->SetHidden(true);
}

// Dresses the slider bar and puts three things in one place: the slider, the pagination progress
// that stands in for it, and at the right end a cancel, undo or redo button. Which of them shows
// is decided later by toolBarAnimition and switchSliderActionButton.
void ReadingViewController::initSliderView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool statusBar = settingData().showStatusBar, overlay = IsOverlayMode();
    const double width = View()->Bounds().size.width;
    auto background =
        BarBackground(pf::CImage::Named(statusBar ? "BookView_NaviagtionView.png" : "BookView_SettingsBottom.png")
                          .Stretchable(10, 10),
                      width, kSliderBarHeight);
    // With the status bar shown the top bar's image is used here too, turned by half a circle so
    // its lower edge faces up. A half turn leaves the view's bounds and place unchanged.
    if (statusBar)
        background->SetTransform(pf::MakeRotation(kPi));
    m_sliderView->InsertSubviewAt(background, 0);

    const pf::CImage thumb = pf::CImage::Named("BookView_SliderThumbImage.png");
    m_slider->SetThumbImage(thumb);
    if (overlay) {
        m_slider->SetMinimumTrackTintColor(FillOrange());
        m_slider->SetMaximumTrackTintColor(TrackBeige());
    } else {
        m_slider->SetMinimumTrackImage(pf::CImage::Named("BookView_SliderMinImage@2x.png").Stretchable(10, 0));
        m_slider->SetMaximumTrackImage(pf::CImage::Named("BookView_SliderMaxImage@2x.png").Stretchable(10, 0));
    }
    const std::weak_ptr<void> owner = weak_from_this();
    m_slider->AddTarget(owner, pf::kControlEventValueChanged,
                        [this](pf::CControl& c) { changingSlider(static_cast<pf::CSlider&>(c)); });
    // Releases outside the slider count as well. Without them a drag that ends with the finger off
    // the bar would preview a target and never jump to it.
    m_slider->AddTarget(owner, pf::kControlEventTouchUpInside | pf::kControlEventTouchUpOutside,
                        [this](pf::CControl& c) { didChangedSlider(static_cast<pf::CSlider&>(c)); });

    // The pagination progress in the slider's place.
    if (device.coreFoundationVersion >= kPlatform5) {
        // This shift comes before the slider's frame is read below, so the progress bar follows
        // it. On a phone in overlay mode the slider goes from y 10 to 5 and the progress bar lands
        // at 20; on a tablet they are at 10 and 25.
        if (overlay && !device.IsTablet()) {
            pf::CRect f = m_slider->Frame();
            f.origin.y -= 5;
            m_slider->SetFrame(f);
        }
        const pf::CRect s = m_slider->Frame();
        if (overlay) {
            m_progressView->SetFrame(pf::MakeRect(s.origin.x, s.origin.y + 15, s.size.width, s.size.height));
            m_progressView->SetProgressTintColor(FillOrange());
            m_progressView->SetTrackTintColor(TrackBeige());
        } else {
            m_progressView->SetFrame(pf::MakeRect(s.origin.x, s.origin.y + 7, s.size.width, s.size.height));
            m_progressView->SetTrackImage(pf::CImage::Named("BookView_SliderDarkImage.png").Stretchable(9, 0));
            m_progressView->SetProgressImage(pf::CImage::Named("BookView_SliderTrack.png").Stretchable(9, 0));
        }
    } else {
        // The older platform's bar is 9 points high, and both images are drawn to exactly that
        // size beforehand, where the branch above leaves stretching to the image itself.
        const pf::CRect s = m_slider->Frame();
        const pf::CSize bar = pf::MakeSize(s.size.width, 9);
        m_progressView->SetFrame(pf::MakeRect(s.origin.x, s.origin.y + 7, s.size.width, 9));
        m_progressView->SetProgressBarMode(1);
        m_progressView->SetTrackImage(getProgressImage(pf::CImage::Named("BookView_SliderDarkImage.png"), bar));
        m_progressView->SetProgressImage(getProgressImage(pf::CImage::Named("BookView_SliderTrack.png"), bar));
    }
    m_progressView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleBottomMargin);
    // Progress starts hidden and at zero; it shows only while the pages of a type 2 or 3 document
    // are still unknown.
    m_progressView->SetHidden(true);
    m_progressView->SetProgress(0);

    m_cancelButton->SetTag(kCancelButtonTag);
    m_cancelButton->SetBackgroundImage(pf::CImage::Named("BookView_NavigationButton.png"), pf::kControlStateNormal);
    m_cancelButton->SetTitleColor(TextBrown(), pf::kControlStateNormal);
    m_cancelButton->SetTitle(Localized(u"STRING_CANCEL"), pf::kControlStateNormal);
    m_cancelButton->SetFont(pf::CFont::BoldSystemFont(12));
    m_cancelButton->AddTarget(owner, pf::kControlEventTouchUpInside,
                              [this](pf::CControl&) { cancelPageBreak(std::u16string(u"CANCEL")); });
    m_cancelButton->SetHidden(true);

    // Builds one jump button on the cancel button's frame, so the two jump buttons and cancel
    // overlap exactly and no two of them should show together. The cancel button must already have
    // its final frame when this runs.
    const auto jumpButton = [&](const char* image, int tag, void (ReadingViewController::*action)()) {
        auto button = ImageButton(image, m_cancelButton->Frame());
        button->SetTitleColor(TextBrown(), pf::kControlStateNormal);
        button->SetFont(pf::CFont::BoldSystemFont(12));
        button->SetTag(tag);
        button->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleBottomMargin);
        button->SetHidden(true);
        // A jump button or the slider bar touched with a finger on the page
        // at the same time is not a pinch of the page.
        button->SetExclusiveTouch(true);
        // The member pointer is captured by value, because the handler runs long after this
        // helper's parameters have gone.
        button->AddTarget(owner, pf::kControlEventTouchUpInside, [this, action](pf::CControl&) { (this->*action)(); });
        m_sliderView->AddSubview(button);
        return button;
    };
    m_undoButton = jumpButton("BookView_Undo.png", kUndoButtonTag, &ReadingViewController::undoAction);
    m_redoButton = jumpButton("BookView_Redo.png", kRedoButtonTag, &ReadingViewController::redoAction);
    m_sliderView->SetHidden(true);
    m_sliderView->SetExclusiveTouch(true);
}

void ReadingViewController::initCurrentInfoView()
{
    // The shared pointer comes back as a base type, hence the cast. It requires the controller to
    // be owned by a shared_ptr by the time the toolbar is built.
    m_currentInfoView->delegate = std::static_pointer_cast<ReadingViewController>(shared_from_this());
    auto background = std::make_shared<pf::CImageView>(m_currentInfoView->customBackgroundView()->Bounds());
    background->SetImage(pf::CImage::Named("BookView_SettingScreen.png").Stretchable(7, 9));
    background->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_currentInfoView->customBackgroundView()->AddSubview(background);
    for (pf::CLabel* label : {&m_currentInfoView->chapterInfo(), &m_currentInfoView->percentageInfo(),
                              &m_currentInfoView->noChapPercentageInfo(), &m_currentInfoView->noChapPageNoInfo(),
                              &m_currentInfoView->pageNoInfo()})
        label->SetTextColor(TextBrown());
    m_currentInfoView->SetHidden(true);
}

// Redraws an image at the given size. If no context can be opened the result is an empty image,
// and the context is not ended because none was begun.
pf::CImage ReadingViewController::getProgressImage(const pf::CImage& image, pf::CSize size)
{
    if (!pf::BeginImageContext(size, false, 0))
        return {};
    if (pf::CGraphicsContext* context = pf::CurrentContext())
        context->DrawImage(pf::MakeRect(0, 0, size.width, size.height), image);
    pf::CImage drawn = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return drawn;
}

// ---- showing and hiding ----

void ReadingViewController::toolBarAnimition()
{
    if (!m_toolbarBuilt)
        return;
    pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag);
    const bool showStatusBar = settingData().showStatusBar;
    if (!m_navigationView->IsHidden()) {
        if (IsOverlayMode() && strip)
            View()->BringSubviewToFront(strip);
        endAnimation();
        return;
    }
    // Each view is brought over the one before, so the top bar ends up above the rest, with only
    // the strip placed over it later in overlay mode.
    for (const pf::ViewPtr& bar : {m_bottomView, m_sliderView, pf::ViewPtr(m_currentInfoView), m_navigationView})
        View()->BringSubviewToFront(bar.get());
    m_navigationView->SetHidden(false);
    m_bottomView->SetHidden(false);
    m_sliderView->SetHidden(false);
    const int32_t type = DocType();
    // Types 2 and 3 need a page list before the slider can name a page. While it is missing or
    // empty, progress and cancel take the place of the slider and the jump buttons.
    const bool paginating = (type == 2 || type == 3) && !(m_pagesBreakInfo && !m_pagesBreakInfo->empty());
    m_slider->SetHidden(paginating);
    m_cancelButton->SetHidden(!paginating);
    m_progressView->SetHidden(!paginating);
    switchSliderActionButton(paginating);
    m_currentInfoView->SetHidden(false);
    // With the status bar off in the settings it is brought in only for as long as the controls
    // show, and the screen moves down to make room. endAnimation reverses both steps under the
    // same condition.
    if (!showStatusBar) {
        pf::CApplication::Shared().SetStatusBarHidden(false, true);
        ShiftBelowStatusBar(true);
    }
    if (IsOverlayMode() && strip) {
        View()->BringSubviewToFront(strip);
        if (!showStatusBar) {
            strip->SetHidden(false);
            // The top bar is already visible here, so prefersStatusBarHidden answers false, except
            // for the one call after the option changed. Asking before the bar was shown would
            // give the setting's answer instead.
            pf::CApplication::Shared().SetStatusBarHidden(prefersStatusBarHidden(), true);
        }
    }
}

void ReadingViewController::endAnimation()
{
    const bool showStatusBar = settingData().showStatusBar;
    if (!showStatusBar) {
        pf::CApplication::Shared().SetStatusBarHidden(true, true);
        ShiftBelowStatusBar(false);
    }
    // The undo and redo buttons are not in this list; the closing switchSliderActionButton call
    // hides them.
    for (pf::CView* view :
         {m_navigationView.get(), m_bottomView.get(), m_sliderView.get(),
          static_cast<pf::CView*>(m_currentInfoView.get()), static_cast<pf::CView*>(m_slider.get()),
          static_cast<pf::CView*>(m_progressView.get()), static_cast<pf::CView*>(m_cancelButton.get())})
        view->SetHidden(true);
    // This has to follow the hiding above: with the top bar hidden prefersStatusBarHidden answers
    // from the setting, which keeps the status bar away.
    if (pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag); IsOverlayMode() && strip) {
        View()->BringSubviewToFront(strip);
        if (!showStatusBar) {
            strip->SetHidden(true);
            pf::CApplication::Shared().SetStatusBarHidden(prefersStatusBarHidden(), true);
        }
    }
    switchSliderActionButton(true);
}

// The screen moves down under the status bar shown with the controls. It
// gives up those 20 points at its bottom, so the bars, which keep to the
// bottom edge, stay whole on the screen; the book's view keeps its size and
// is not laid out again. The strip goes with the move to lie over the
// status bar, above the screen's top, not over the top bar.
void ReadingViewController::ShiftBelowStatusBar(bool down)
{
    pf::CRect frame = View()->Frame();
    const double shift = down ? kStatusBarInset : 0;
    // The frame's own y tells whether the move was already made, so repeated calls do not shrink
    // the view twice.
    if (double(frame.origin.y) == shift)
        return;
    // Height gives up what y gains. A view at y 0 and 480 high becomes y 20 and 460 high; on the
    // way back 20 - 0 is added and it is 480 again. The height must be worked out first, since it
    // uses the old y.
    frame.size.height += float(double(frame.origin.y) - shift);
    frame.origin.y = float(shift);
    View()->SetFrame(frame);
    if (pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag)) {
        pf::CRect place = strip->Frame();
        place.origin.y = float(-shift);
        strip->SetFrame(place);
    }
}

// With the controls hidden the setting alone decides. With them up the answer is false, so the
// status bar shows.
bool ReadingViewController::prefersStatusBarHidden() const
{
    if (!m_navigationView || m_navigationView->IsHidden())
        return !settingData().showStatusBar;
    // Once after the status-bar option changed, the bar the controls
    // brought goes, so the screen is laid out again without it.
    if (m_isNeededRefreshView) {
        // Although the method is const, asking uses the flag up: the first call with the controls
        // visible gets true and the next gets false. An extra call added elsewhere could take the
        // answer meant for the layout.
        m_isNeededRefreshView = false;
        return true;
    }
    return false;
}

void ReadingViewController::setBookViewFrame()
{
    pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag);
    const bool showStatusBar = settingData().showStatusBar;
    if (strip)
        View()->BringSubviewToFront(strip);
    if (m_navigationView) {
        pf::CRect frame = m_navigationView->Frame();
        // This inset serves the setting with the status bar always shown. ShiftBelowStatusBar is
        // called only with that setting off, so the two offsets do not add up.
        frame.origin.y = showStatusBar ? kStatusBarInset : 0;
        m_navigationView->SetFrame(frame);
    }
    if (strip)
        strip->SetHidden(!showStatusBar);
}

void ReadingViewController::clickCustomChapterInfoView()
{
    // A tap on the chapter line can only close the controls; with the top bar hidden it does
    // nothing.
    if (m_navigationView && !m_navigationView->IsHidden())
        toolBarAnimition();
}

void ReadingViewController::singleTap(const pf::CPoint&) { toolBarAnimition(); }

void ReadingViewController::changedStrategy() { setInfoView(); }

// ---- the chapter line and the slider ----

void ReadingViewController::setInfoView()
{
    if (!m_toolbarBuilt)
        return;
    const pf::CValue position = pf::CValue::Dictionary();
    if (m_scene)
        m_scene->getCurrentPosition(position);
    const std::optional<std::u16string> chapter = TextOf(position.Get(u"catalogInfo"));
    const float percent = PercentOf(position);
    const int32_t total = PageOf(position.Get(u"totalNumber"));
    const int32_t type = DocType();
    if (total != 0) {
        const bool paged = type == 2 || type == 3;
        const int32_t page = PageOf(position.Get(paged ? u"currentPageNumber" : u"page"));
        // The slider's value has two meanings. For types 2 and 3 it is a page number, and
        // otherwise a fraction from 0 to 1: a position of 0.42 is 42 as percent and is divided
        // back to 0.42. SliderTarget must read it the same way.
        m_slider->SetValue(paged ? double(page) : double(percent) / 100);
        m_currentInfoView->setChapterPageDocText(chapter, percent, page, total);
    } else {
        m_slider->SetValue(double(percent) / 100);
        m_currentInfoView->setChapterNoPageDocText(chapter, percent);
    }
    m_bookMarkButton->SetSelected(position.Get(u"hasBookMark").AsBool());
}

// Turns a slider value into a position without moving the book, so dragging and releasing share
// it. The kit fills in the rest of the dictionary; shownPage receives the page to display.
pf::CValue ReadingViewController::SliderTarget(float value, int64_t* shownPage)
{
    const pf::CValue target = pf::CValue::Dictionary();
    const float v = std::isfinite(value) ? value : 0.0f;
    const int32_t type = DocType();
    // The page is cut, not rounded: a slider at 12.7 means page 12 until it reaches 13.
    const int64_t truncated = int64_t(std::trunc(double(v)));
    if (type == 2 || type == 3) {
        // For these types "percent" carries the raw slider value, which is a page number. The kit
        // gets it together with the page list below.
        target.Set(u"percent", pf::CValue::Real(v));
        // A list that starts with -1 does not count as known. Type 2 names its page regardless,
        // while type 3 does so only with a known list.
        const bool known = m_pagesBreakInfo && !m_pagesBreakInfo->empty() && m_pagesBreakInfo->front() != -1;
        if (type == 2 || known)
            target.Set(u"page", pf::CValue::Integer(truncated));
        pf::CValue pages = pf::CValue::Array();
        if (m_pagesBreakInfo)
            for (int64_t entry : *m_pagesBreakInfo)
                pages.Append(pf::CValue::Integer(entry));
        if (m_scene)
            m_scene->getPosfromPagesInfo(pages, target);
        *shownPage = truncated;
    } else {
        // Here the value is a fraction, and the page to show is whatever the kit wrote into the
        // target; without a scene it is read from an empty dictionary.
        if (m_scene)
            m_scene->getPosfromPercent(v, target);
        *shownPage = target.Get(u"page").AsInteger();
    }
    return target;
}

void ReadingViewController::changingSlider(pf::CSlider& slider)
{
    int64_t page = 0;
    const pf::CValue target = SliderTarget(slider.Value(), &page);
    const std::optional<std::u16string> chapter = TextOf(target.Get(u"catalogInfo"));
    const int32_t total = PageOf(target.Get(u"totalNumber"));
    // A total of 0 means no page count, so only chapter and percent are shown. Otherwise the
    // 64-bit page is clamped before narrowing, so a huge value stops at the limit instead of
    // wrapping.
    if (total != 0)
        m_currentInfoView->setChapterPageDocText(chapter, PercentOf(target),
                                                 int32_t(std::clamp<int64_t>(page, INT32_MIN, INT32_MAX)), total);
    else
        m_currentInfoView->setChapterNoPageDocText(chapter, PercentOf(target));
}

void ReadingViewController::didChangedSlider(pf::CSlider& slider)
{
    RememberJump([&] {
        int64_t page = 0;
        const pf::CValue target = SliderTarget(slider.Value(), &page);
        if (m_scene)
            m_scene->gotoPosition(target);
        return target;
    });
    // The line shows the target, as while dragging.
    changingSlider(slider);
}

// ---- remembered jumps ----

void ReadingViewController::RememberJump(const std::function<pf::CValue()>& go)
{
    if (m_sliderControlDic.Kind() != pf::EValueKind::kDictionary)
        m_sliderControlDic = pf::CValue::Dictionary();
    const pf::CValue before = pf::CValue::Dictionary();
    // The place left must be read before go() runs, because go() moves the scene.
    if (m_scene)
        m_scene->getCurrentPosition(before);
    m_sliderControlDic.Set(u"redo", before);
    m_sliderControlDic.Set(u"undo", go());
    m_currentSliderAction = kSliderJumped;
    switchSliderActionButton(false);
}

void ReadingViewController::didSelectPage(const pf::CValue& entry)
{
    RememberJump([&] {
        const pf::CValue after = pf::CValue::Dictionary();
        if (m_scene) {
            m_scene->gotoPosition(entry);
            // What is stored is the place the scene reports after the move, not the entry that was
            // picked. The slider's jump stores its computed target instead.
            m_scene->getCurrentPosition(after);
        }
        return after;
    });
    dismissReadingContents();
}

void ReadingViewController::didSelectResult(const pf::CValue& hit)
{
    RememberJump([&] {
        const pf::CValue after = pf::CValue::Dictionary();
        if (m_scene) {
            m_scene->gotoPosition(hit);
            m_scene->highlightPosition(hit);
            m_scene->getCurrentPosition(after);
        }
        return after;
    });
    // On a tablet the marker for the open popover is cleared before the dismissal, and only if it
    // was 2; another value is left alone.
    if (ORGloble::isTablet() && m_currentPopView == 2)
        m_currentPopView = 0;
    dismissReadingContents();
}

void ReadingViewController::switchSliderActionButton(bool hideBoth)
{
    // The line and slider are refreshed first, even when the buttons do not exist yet or are about
    // to be hidden. Callers rely on this after the position has changed.
    setInfoView();
    if (!m_undoButton || !m_redoButton)
        return;
    if (hideBoth) {
        m_undoButton->SetHidden(true);
        m_redoButton->SetHidden(true);
        return;
    }
    switch (m_currentSliderAction) {
    // At most one of the two buttons shows, as they share a frame. Before the first jump it is
    // redo, disabled, to hold the place.
    case kSliderNoJump:
        m_redoButton->SetHidden(false);
        m_redoButton->SetEnabled(false);
        m_undoButton->SetHidden(true);
        break;
    case kSliderWentBack:
        m_undoButton->SetHidden(false);
        m_redoButton->SetHidden(true);
        m_redoButton->SetEnabled(true);
        break;
    case kSliderJumped:
        m_redoButton->SetHidden(false);
        m_redoButton->SetEnabled(true);
        m_undoButton->SetHidden(true);
        break;
    default:
        break;
    }
}

namespace {

// A stored place worth going to: a dictionary with at least one key.
bool IsPlace(const pf::CValue& value) { return value.Kind() == pf::EValueKind::kDictionary && value.Count() > 0; }

} // namespace

// Goes to one end of the remembered jump if the state is the required one, then moves to the other
// state. After a jump from 10 to 50 the redo button returns to 10 and leaves undo showing; undo
// goes to 50 and brings redo back. The two can alternate without end.
void ReadingViewController::RunRememberedJump(const char16_t* key, int required, int after)
{
    if (m_isDrawingPage || m_currentSliderAction != required)
        return;
    m_isDrawingPage = true;
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    const bool queued = pf::PostToMain([this, weak, key, after] {
        // The controller may be gone by the time the block runs, so this test has to come before
        // any member is touched.
        if (!weak.lock())
            return;
        const pf::CValue place = m_sliderControlDic.Get(key);
        // An empty place or a missing scene leaves the state and buttons unchanged, but the busy
        // flag below is still cleared, so later presses are not blocked.
        if (IsPlace(place) && m_scene) {
            m_scene->gotoPosition(place);
            m_currentSliderAction = after;
            switchSliderActionButton(false);
        }
        m_isDrawingPage = false;
    });
    // If the block was not queued nothing would clear the flag, and both buttons would stay dead.
    if (!queued)
        m_isDrawingPage = false;
}

void ReadingViewController::redoAction() { RunRememberedJump(u"redo", kSliderJumped, kSliderWentBack); }

void ReadingViewController::undoAction() { RunRememberedJump(u"undo", kSliderWentBack, kSliderJumped); }

// ---- the interface file's layout ----

void ReadingViewController::LayOutControls(pf::CView& view)
{
    const double w = view.Bounds().size.width, h = view.Bounds().size.height;
    const std::weak_ptr<void> owner = weak_from_this();
    // The bars span the full width and start hidden. The extra mask names the side that may grow,
    // which pins each bar to the opposite edge: a flexible top margin keeps it at the bottom.
    const auto bar = [&view](const pf::CRect& frame, unsigned mask) {
        auto v = pf::CView::Create(frame);
        v->SetBackgroundColor(std::nullopt);
        v->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | mask);
        v->SetHidden(true);
        view.AddSubview(v);
        return v;
    };
    m_navigationView = bar(pf::MakeRect(0, 0, w, kTopBarHeight), pf::kAutoresizingFlexibleBottomMargin);
    m_bottomView = bar(pf::MakeRect(0, h - kBottomBarHeight, w, kBottomBarHeight), pf::kAutoresizingFlexibleTopMargin);
    m_sliderView = bar(pf::MakeRect(0, h - kBottomBarHeight - kSliderBarHeight, w, kSliderBarHeight),
                       pf::kAutoresizingFlexibleTopMargin);

    m_backToShelfButton = pf::CButton::Create(pf::MakeRect(6, 5, 50, 34));
    // The title fills the space between the back and search buttons. At a width of 320 it runs
    // from 62 to 218 and search starts at 224. The max keeps a very narrow view from giving a
    // negative width.
    m_bookTitleLabel = pf::CLabel::Create(pf::MakeRect(62, 0, std::max(0.0, w - 164), kTopBarHeight));
    m_bookTitleLabel->SetBackgroundColor(std::nullopt);
    m_bookTitleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_bookTitleLabel->SetFont(pf::CFont::BoldSystemFont(17));
    m_bookTitleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    m_searchButton = pf::CButton::Create(pf::MakeRect(w - 96, 5, 44, 34));
    m_bookMarkButton = pf::CButton::Create(pf::MakeRect(w - 50, 5, 44, 34));
    m_searchButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    m_bookMarkButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    for (const pf::ViewPtr& v :
         std::initializer_list<pf::ViewPtr>{m_backToShelfButton, m_bookTitleLabel, m_searchButton, m_bookMarkButton})
        m_navigationView->AddSubview(v);
    m_backToShelfButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToBookMgr(); });

    // Six buttons share the bottom bar evenly.
    std::shared_ptr<pf::CButton>* bottom[] = {&m_catalogButton, &m_fixedFlowButton,          &m_lockScreenButton,
                                              &m_cropsButton,   &m_backgroundSetttingButton, &m_settingButton};
    // Each 44 point button is centred in its slot. At a width of 320 a slot is 53.3, so the first
    // button starts at about 4.7 and the second at 58.
    const double slot = w / 6;
    for (size_t i = 0; i < 6; ++i) {
        *bottom[i] = pf::CButton::Create(pf::MakeRect(slot * double(i) + (slot - 44) / 2, 2, 44, 44));
        (*bottom[i])->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
        m_bottomView->AddSubview(*bottom[i]);
    }
    // This follows the loop because the bottom buttons must exist before they can be connected.
    ConnectPanelButtons();

    m_slider = pf::CSlider::Create(pf::MakeRect(16, 10, std::max(0.0, w - 104), 30));
    m_slider->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    // The slider's frame is only a starting place; initSliderView sets the final one, which
    // depends on platform and mode.
    m_progressView = pf::CProgressView::Create(m_slider->Frame());
    m_cancelButton = pf::CButton::Create(pf::MakeRect(w - 78, 10, 62, 31));
    m_cancelButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    m_progressView->SetHidden(true);
    m_cancelButton->SetHidden(true);
    for (const pf::ViewPtr& v : std::initializer_list<pf::ViewPtr>{m_slider, m_progressView, m_cancelButton})
        m_sliderView->AddSubview(v);

    // The chapter line floats centred above the slider bar. In a 320 by 480 view it starts at x
    // 30, y 315 and ends at 375, which leaves the 6 point gap before the slider bar at 381.
    m_currentInfoView = CustomChapterInfoView::Create(
        pf::MakeRect((w - kInfoWidth) / 2, h - kBottomBarHeight - kSliderBarHeight - kInfoGap - kInfoHeight, kInfoWidth,
                     kInfoHeight));
    m_currentInfoView->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                           pf::kAutoresizingFlexibleTopMargin);
    view.AddSubview(m_currentInfoView);
}
