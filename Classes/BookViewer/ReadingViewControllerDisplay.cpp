// How the open book looks and turns: the page crops and their screen, the
// bookmark button, the switch between fixed pages and reflowed text, the
// orientation lock, the re-layout after a rotation with the lock forced on
// under a full-screen video, the status bar's agreement with the reader's
// option, the colour themes, brightness and default fonts.
//
// Main thread only; the lock's notice and the deferred font steps run on
// the main run loop.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Classes/Settings/ColumnModeOptionController.h"
#include "Classes/Settings/PageLayoutOptionController.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Graphics/Transform.h"
#include "Platform/System/MoviePlayer.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr double kDisplayPi = 3.14159265358979323846;
// Below this Core Foundation number the coloured progress bar is painted
// from pictures.
constexpr double kPaintedProgressPlatform = 675;

bool UsableCrop(const pf::CRect& rect) { return BookDisplayAreaViewController::IsUsableCropRect(rect); }

// A crops record whose rectangles can crop: the odd one, and the even one
// when parity is on.
bool UsableUserCrops(const BookCropsInfo& crops)
{
    // The even rectangle is looked at only with parity on, so a record with parity off and an
    // empty even rectangle still passes.
    return UsableCrop(crops.rcCropsOdd()) && (!crops.isParityEnabled() || UsableCrop(crops.rcCropsEven()));
}

// Both flags are written together, so a paging direction left on by the previous mode cannot
// survive a change of layout.
void DisplayPaging(bool horizontal, bool vertical)
{
    OrviaKitSetting::setViewVerticalEnabled(vertical);
    OrviaKitSetting::setViewHorizontalEnabled(horizontal);
}

// Where the top bar goes to clear the status bar: the screen that moved
// down below it with the controls already clears it.
double TopBarClearOfStatusBar(const pf::CView& screen)
{
    // With an inset of 20, a screen starting at y 0 gives 20 and a screen starting at y 20 gives
    // 0.
    return screen.Frame().origin.y >= ReadingViewController::kStatusBarInset ? 0
                                                                             : ReadingViewController::kStatusBarInset;
}

// Every other number, 0 included, counts as landscape for the layout code.
bool IsPortraitOrientation(int orientation) { return orientation == 1 || orientation == 2; }

// A value that holds no text reads as an empty string, so the font setters can pass the result on
// without a check of their own.
std::u16string TextAt(const pf::CValue& dictionary, std::u16string_view key)
{
    const pf::CValue value = dictionary.Get(std::u16string(key));
    const std::u16string* text = value.TextValue();
    return text ? *text : std::u16string();
}

} // namespace

// ---- crops ----

void ReadingViewController::HandCropsToKit()
{
    // Without a scene or a record nothing is sent, and the kit keeps whatever crops it was given
    // last.
    if (!m_scene || !m_bookCropsInfo)
        return;
    OrviaKitCropsInfo crops;
    crops.setIsParityEnabled(m_bookCropsInfo->isParityEnabled());
    // Damaged user crops would cut the page to nothing or to garbage: the
    // page shows whole instead.
    if (m_bookCropsInfo->eCropsType() == BookDisplayAreaViewController::kCropsUser &&
        !UsableUserCrops(*m_bookCropsInfo)) {
        crops.setECropsType(BookDisplayAreaViewController::kCropsNone);
    } else {
        crops.setECropsType(m_bookCropsInfo->eCropsType());
        pf::CRect odd = m_bookCropsInfo->rcCropsOdd(), even = m_bookCropsInfo->rcCropsEven();
        // A PDF book's crops are kept from the page's bottom-left corner;
        // the kit cuts its page rectangle, which may start elsewhere.
        const pf::CRect page = DocType() == 1 ? m_scene->getPageRect(1, 0) : pf::CRect{};
        // The shift is applied to local copies, so the stored record stays relative to the page
        // corner. With a page origin of (10, 20), a crop at (5, 5) goes to the kit as (15, 25).
        // The origin is read once, with page argument 1, and serves both rectangles.
        if (UsableCrop(page) && (page.origin.x != 0 || page.origin.y != 0)) {
            odd = pf::Offset(odd, page.origin.x, page.origin.y);
            even = pf::Offset(even, page.origin.x, page.origin.y);
        }
        crops.setRcCropsOdd(odd);
        crops.setRcCropsEven(even);
    }
    m_scene->setCropsInfo(&crops);
}

// On a phone the status bar is first brought in line with the reader's option, because the crops
// screen is laid over the view's full bounds. RestoreBarsAfterCrops puts the bars back when a
// choice is saved.
void ReadingViewController::showCrops()
{
    DismissPopover();
    if (!ORGloble::isTablet())
        pf::CApplication::Shared().SetStatusBarHidden(!settingData().showStatusBar, true);
    m_currentPopView = kPopNone;
    showContentBox();
}

void ReadingViewController::showContentBox()
{
    const bool tablet = ORGloble::isTablet();
    m_displayAreaViewController = BookDisplayAreaViewController::initWithNibName(
        tablet ? BookDisplayAreaViewController::kNibForiPad : BookDisplayAreaViewController::kNibForiPhone);
    BookDisplayAreaViewController& display = *m_displayAreaViewController;
    const pf::CValue position = pf::CValue::Dictionary();
    if (m_scene)
        m_scene->getCurrentPosition(position);
    // The page arrives as a real number. NaN, a negative or a value above INT32_MAX becomes page
    // 0, because converting such a value to int32_t would be undefined: 12.0 gives 12, -1 gives 0.
    const double pageNumber = position.Get(u"page").AsReal();
    const int32_t page =
        std::isfinite(pageNumber) && pageNumber >= 0 && pageNumber <= INT32_MAX ? int32_t(pageNumber) : 0;
    // A missing scene and an unusable rectangle both come out as the empty rectangle, which leaves
    // the code below a single case to test.
    const auto kitRect = [this, page](int32_t type) {
        const pf::CRect rect = m_scene ? m_scene->getPageRect(page, type) : pf::CRect{};
        return UsableCrop(rect) ? rect : pf::CRect{};
    };
    pf::CRect original = kitRect(0);
    pf::CRect proposal;
    const int32_t type = DocType();
    // The screen works top-down from the page's top-left corner; a PDF
    // page rectangle may start elsewhere in the kit's units.
    if (type == 1)
        original = pf::MakeRect(0, 0, original.size.width, original.size.height);
    // Having user crops on record is kept apart from their being usable: a damaged record of
    // document type 0 must fall to the whole page and not to the kit's own proposal.
    const bool stored = m_bookCropsInfo && m_bookCropsInfo->eCropsType() == BookDisplayAreaViewController::kCropsUser;
    if (stored && UsableUserCrops(*m_bookCropsInfo)) {
        // Page 4 with parity on takes the even rectangle and page 5 the odd one; page 0 counts as
        // even. With parity off the odd rectangle serves every page.
        const bool even = page % 2 == 0 && m_bookCropsInfo->isParityEnabled();
        proposal = even ? m_bookCropsInfo->rcCropsEven() : m_bookCropsInfo->rcCropsOdd();
        if (type == 1) {
            // Turns a bottom-up y into a top-down one. On a page 800 high, a crop at y 50 with
            // height 600 leaves 800 - 50 - 600 = 150 above it, so its top-down y is 150.
            const double height = original.size.height;
            proposal = pf::MakeRect(proposal.origin.x, height - proposal.origin.y - proposal.size.height,
                                    proposal.size.width, proposal.size.height);
        }
    } else if (type == 1 || (stored && type == 0)) {
        // A damaged record proposes the page, as a book without crops does.
        proposal = original;
    } else if (type == 0) {
        // Without user crops, type 0 starts from the kit's rectangle of type 1, and from the whole
        // page if that one cannot crop. Document types other than 0 and 1 without usable user
        // crops keep an empty proposal.
        proposal = kitRect(1);
        if (!UsableCrop(proposal))
            proposal = original;
    }
    display.setRectPageOriginal(original);
    display.setRectPageCrops(proposal);
    // shared_from_this needs a shared pointer that already owns this reader; without one it throws
    // std::bad_weak_ptr.
    display.setDelegate(std::static_pointer_cast<ReadingViewController>(shared_from_this()));
    display.View()->SetFrame(View()->Bounds());
    display.switchParityEnable()->SetOn(m_bookCropsInfo && m_bookCropsInfo->isParityEnabled(), false);
    display.setIsPDFFile(type == 1);
    // The page picture is asked for at the key window's size; the view's own bounds stand in when
    // there is no key window.
    pf::CSize size = View()->Bounds().size;
    if (pf::CWindow* window = pf::CApplication::Shared().KeyWindow())
        size = window->Frame().size;
    display.btnAuto()->SetHidden(type == 1);
    display.setCurrentPage(page, m_scene ? m_scene->getPageImage(page, size) : pf::CImage{});
    View()->AddSubview(display.View());
}

// The work depends on tablet or phone, overlay mode and the status bar option. On a tablet in
// overlay mode with the option on there is nothing to put back, which is why that case returns at
// once.
void ReadingViewController::RestoreBarsAfterCrops()
{
    const bool overlay = readingcontrols::IsOverlayMode();
    const bool statusBar = settingData().showStatusBar;
    const auto placeTopBar = [this](double y) {
        if (!m_navigationView)
            return;
        pf::CRect frame = m_navigationView->Frame();
        frame.origin.y = float(y);
        m_navigationView->SetFrame(frame);
    };
    if (ORGloble::isTablet()) {
        if (overlay) {
            if (statusBar)
                return;
            if (pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag)) {
                strip->SetHidden(false);
                View()->BringSubviewToFront(strip);
            }
            UpdateStatusBarAppearance();
            placeTopBar(TopBarClearOfStatusBar(*View()));
        } else if (statusBar) {
            placeTopBar(0);
        } else {
            // The status bar is brought back here although the option is off, so the top bar has
            // to move clear of it instead of going to y 0.
            pf::CApplication::Shared().SetStatusBarHidden(false, true);
            placeTopBar(TopBarClearOfStatusBar(*View()));
        }
        return;
    }
    // Dropping the flag on a phone makes the next AppearWithStatusBar stop before its refresh, so
    // closing the crops screen does not lay out the book again.
    if (overlay)
        m_isNeededRefreshView = false;
    else
        placeTopBar(0);
}

// The bars are restored before the check for the book store, so they come back even when there is
// nowhere to keep the crops.
void ReadingViewController::saveBookCrops(const CDisplayAreaCrops& chosen)
{
    RestoreBarsAfterCrops();
    if (!m_bookSrcData)
        return;
    auto crops = std::make_shared<BookCropsInfo>();
    crops->setECropsType(chosen.eCropsType);
    crops->setIsParityEnabled(chosen.isParityEnabled);
    crops->setRcCropsOdd(chosen.rcCropsOdd);
    crops->setRcCropsEven(chosen.rcCropsEven);
    // Only rectangles that can crop are kept: a damaged choice stores the
    // whole page.
    if (chosen.eCropsType == BookDisplayAreaViewController::kCropsUser && !UsableUserCrops(*crops)) {
        crops->setECropsType(BookDisplayAreaViewController::kCropsNone);
        crops->setRcCropsOdd({});
        crops->setRcCropsEven({});
    }
    // The member has to be replaced first, because HandCropsToKit reads the crops from it and not
    // from an argument.
    m_bookCropsInfo = crops;
    HandCropsToKit();
    // The lookup by path chooses between update and insert, so saving again for the same book
    // changes its record instead of adding another.
    if (m_bookSrcData->getCropsInfoByPath(m_bookPath))
        m_bookSrcData->updateCropsInfoByPath(*crops, m_bookPath);
    else
        m_bookSrcData->insertCropsInfoByPath(*crops, m_bookPath);
    // The redraw comes last, once the kit holds the new crops; earlier it would show the page cut
    // the old way.
    if (m_scene)
        m_scene->updateView();
}

// ---- bookmark, switch, lock ----

void ReadingViewController::addBookMark()
{
    // The button's selected state decides between adding and deleting, and it is read before
    // anything changes. Without a button the page is taken as unmarked and a bookmark is added.
    const bool marked = m_bookMarkButton && m_bookMarkButton->IsSelected();
    if (marked) {
        if (m_scene)
            m_scene->deleteBookMark(-1);
    } else {
        if (m_scene)
            m_scene->addBookMark();
        // Only adding posts the refresh notification, and only on a tablet; deleting does not.
        if (ORGloble::isTablet())
            pf::CNotificationCenter::Default().Post(kRefreshBookmarkNotification);
    }
    if (m_bookMarkButton)
        m_bookMarkButton->SetSelected(!marked);
    ORStatistics::event(kBookmarkEvent);
}

void ReadingViewController::changeFixedFlow()
{
    DismissPopover();
    m_currentPopView = kPopNone;
    if (m_scene) {
        // A running search is stopped while the scene is still in the mode the search was started
        // in.
        stopSearchingIfRunning();
        m_scene->switchStrategy();
        if (DocType() == 0 && m_toolbarBuilt)
            setToolbarStatus();
        BookSettingData& s = settingData();
        const bool portrait = isPortrait();
        // Strategy() is asked again after the switch, so this sets up the mode just entered: 1 is
        // reflowed text, which pages horizontally, and anything else gets the fixed page layout.
        if (Strategy() == 1) {
            DisplayPaging(true, false);
            getVerticalGestureMode(s.verticalGestureMode);
            // Layout 2 needs landscape, a tablet and column mode 1 together. A phone in landscape
            // with column mode 1 still gets 0, and so does a tablet in portrait.
            OrviaKitSetting::setViewLayout(!portrait && ORGloble::isTablet() && s.columnMode == 1 ? 2 : 0);
        } else {
            ApplyFixedLayout(portrait);
            getVerticalGestureMode(s.verticalGestureMode);
        }
        updateBookView();
        setInfoView();
    }
    // The column and page layout options each belong to one mode. If either is on top when the
    // mode changes, it is popped so that the reader is not left on an option for the mode just
    // left.
    if (m_settingNavigationController) {
        const pf::CViewController* top = m_settingNavigationController->TopViewController();
        if (dynamic_cast<const ColumnModeOptionController*>(top) ||
            dynamic_cast<const PageLayoutOptionController*>(top))
            m_settingNavigationController->Pop(false);
    }
    // This runs even without a scene and uses the settings controller without a test, so that
    // controller must exist before the switch can be used.
    m_settingViewController->setNCurrentStrategry(Strategy());
    // The root offers the other mode's layout option now.
    m_settingViewController->reloadSettingsList();
    ORStatistics::event(kSwitchEvent, Strategy() == 1 ? 1 : 0);
}

void ReadingViewController::lockScreen()
{
    DismissPopover();
    m_currentPopView = kPopNone;
    BookSettingData& s = settingData();
    // The flag is flipped in the shared settings themselves, so ShouldAutorotate answers with the
    // new value from here on.
    s.lockReadingScreen = !s.lockReadingScreen;
    // On a phone the copy that moviePlayerWillExitFullscreen restores follows the toggle too, so
    // leaving a video does not bring back the older lock state.
    if (!ORGloble::isTablet())
        m_isNeedLockScreen = s.lockReadingScreen;
    m_settingViewController->saveSettings();
    const bool locked = s.lockReadingScreen;
    if (m_currentInfoView) {
        if (locked)
            m_currentInfoView->setLockText();
        else
            m_currentInfoView->setUnLockText();
    }
    if (m_lockScreenButton)
        m_lockScreenButton->SetImage(
            pf::CImage::Named(locked ? "BookView_LockScreen.png" : "BookView_unLockScreen.png"),
            pf::kControlStateNormal);
    if (!locked) {
        // Unlocked: the window follows the way the device is held now.
        if (pf::CWindow* window = pf::CApplication::Shared().KeyWindow())
            window->AttemptRotationToDeviceOrientation();
    }
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        // Cancelling the pending timer first means that two quick toggles leave one timer, counted
        // from the second, and the newer notice is not cut short by the older timer.
        m_lockNoticeTimer.Invalidate();
        m_lockNoticeTimer = loop->ScheduleTimer(
            kLockNoticeDelay, false, [this] { setInfoView(); }, weak_from_this());
    }
    // The label is the reverse of the lock flag: locking reports 0 and unlocking reports 1.
    ORStatistics::event(kLockEvent, locked ? 0 : 1);
}

// Annotation kinds are renumbered for the statistics, so kind 1 is reported as 4 and kind 7 as 0.
// Kinds without a case, such as 2 and 3, and documents of types other than 0 and 1 are not
// counted.
void ReadingViewController::didAnnotated(int kind)
{
    const int32_t type = DocType();
    if (type != 0 && type != 1)
        return;
    int label = -1;
    switch (kind) {
    case 1:
        label = 4;
        break;
    case 4:
        label = 1;
        break;
    case 5:
        label = 2;
        break;
    case 6:
        label = 3;
        break;
    case 7:
        label = 0;
        break;
    default:
        return;
    }
    ORStatistics::event(type == 1 ? kPdfAnnotationEvent : kVelmAnnotationEvent, label);
}

// ---- rotation ----

bool ReadingViewController::ShouldAutorotate() { return !settingData().lockReadingScreen; }

// The requested orientation is ignored: the lock alone decides, as in ShouldAutorotate. A
// full-screen video sets that same lock, so it holds the screen still as well.
bool ReadingViewController::shouldAutorotateToInterfaceOrientation(int) { return !settingData().lockReadingScreen; }

void ReadingViewController::WillRotateToInterfaceOrientation(pf::EInterfaceOrientation, double)
{
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(
            kDirectionChangeDelay, this, "sendNotification",
            [] { pf::CNotificationCenter::Default().Post(kDirectionChangeNotification); }, weak_from_this());
}

void ReadingViewController::WillAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation orientation,
                                                                      double duration)
{
    BookSettingData& s = settingData();
    // While locked, the layout, the paging and the page breaks all stay as they are.
    if (s.lockReadingScreen)
        return;
    const int o = int(orientation);
    const bool portrait = IsPortraitOrientation(o);
    // Applies outside overlay mode when the status bar is showing against the reader's option. The
    // view grows to take in its strip, in height for portrait and in width for landscape: with an
    // inset of 20, a portrait frame of 768 by 1004 becomes 768 by 1024.
    if (!readingcontrols::IsOverlayMode() && !s.showStatusBar && !pf::CApplication::Shared().IsStatusBarHidden()) {
        const pf::CRect frame = View()->Frame();
        View()->SetFrame(portrait ? pf::MakeRect(0, 0, frame.size.width, frame.size.height + kStatusBarInset)
                                  : pf::MakeRect(0, 0, frame.size.width + kStatusBarInset, frame.size.height));
    }
    m_currentPopView = kPopNone;
    cancelHelpView();
    // An open popover is closed in here, which is why the record of the current popover is reset
    // just before.
    handleViewRotation(o);
    if (m_displayAreaViewController)
        m_displayAreaViewController->reCalculateViewPosition();
    if (m_bookEnvironmentController)
        m_bookEnvironmentController->willRotateToInterfaceOrientation(o, duration);
    // The layout and gesture settings must reach the kit before ApplyPaginationAfterLayout, which
    // looks up the page breaks and redraws with them.
    ApplyRotationLayout(portrait);
    getVerticalGestureMode(s.verticalGestureMode);
    ApplyPaginationAfterLayout();
}

void ReadingViewController::handleViewRotation(int)
{
    if (m_navigationView) {
        // The top bar's width serves all three bars. In each only the first subview, the
        // background, is stretched, and its height and position are kept.
        const double width = m_navigationView->Frame().size.width;
        for (pf::CView* bar : {m_navigationView.get(), m_sliderView.get(), m_bottomView.get()}) {
            if (!bar || bar->Subviews().empty())
                continue;
            pf::CView& background = *bar->Subviews().front();
            pf::CRect frame = background.Frame();
            frame.size.width = float(width);
            background.SetFrame(frame);
        }
    }
    // The search is stopped before the popover goes, so it does not run on with its results out of
    // sight.
    if (m_wPopoverController && m_wPopoverController->IsPopoverVisible()) {
        if (m_searchViewController)
            m_searchViewController->stopSearching();
        m_wPopoverController->Dismiss(false);
    }
    // The pictures are made for one exact bar size, so they have to be made again after a rotation
    // changes it.
    if (pf::CurrentDevice().coreFoundationVersion < kPaintedProgressPlatform && m_progressView) {
        const pf::CSize bar = m_progressView->Frame().size;
        m_progressView->SetTrackImage(
            getProgressImage(pf::CImage::Named("BookView_SliderTrack.png").Stretchable(10, 0), bar));
        m_progressView->SetProgressImage(
            getProgressImage(pf::CImage::Named("BookView_SliderDarkImage.png").Stretchable(10, 0), bar));
    }
}

// Fixed pages: one page and both paging ways in portrait; in landscape the
// chosen page layout, whose vertical layout pages only vertically.
void ReadingViewController::ApplyFixedLayout(bool portrait)
{
    const BookSettingData& s = settingData();
    if (portrait) {
        OrviaKitSetting::setViewLayout(0);
        // Horizontal paging is set on and vertical off here. changeFixedFlow and the rotation path
        // both call getVerticalGestureMode afterwards, so that call has to stay behind this one.
        DisplayPaging(true, false);
    } else {
        OrviaKitSetting::setViewLayout(s.pageLayoutMode);
        // Page layout mode 1 gives horizontal off and vertical on; every other mode gives the
        // reverse, so exactly one direction is on.
        DisplayPaging(s.pageLayoutMode != 1, s.pageLayoutMode == 1);
    }
}

void ReadingViewController::ApplyRotationLayout(bool portrait)
{
    const BookSettingData& s = settingData();
    if (Strategy() == 0) {
        ApplyFixedLayout(portrait);
        return;
    }
    OrviaKitSetting::setViewLayout(!portrait && ORGloble::isTablet() && s.columnMode == 1 ? 2 : 0);
    const pf::CRect bounds = View()->Bounds();
    const double inset = readingcontrols::IsOverlayMode() ? statusBarInset() : 0;
    // In overlay mode the text area is shortened by the status bar inset: bounds 768 high with an
    // inset of 20 leave 748 for text. Outside overlay mode the full bounds are used.
    OrviaKitSetting::setViewBoundryRect(pf::MakeRect(0, 0, bounds.size.width, bounds.size.height - inset));
    setReadingThemeType(s.readingThemeType);
}

void ReadingViewController::ApplyPaginationAfterLayout()
{
    // Asked only after the new layout is in place. When it returns true, the book is redrawn, the
    // page display is updated and no pagination is started.
    const bool cached = getPagesBreakInfo();
    updateBookView();
    if (cached) {
        updatePagesScreen(false);
        return;
    }
    // Only document types 2 and 3 go on to pagination; for the others the redraw above is the
    // whole job.
    const int32_t type = DocType();
    if (type != 2 && type != 3)
        return;
    // A run in progress was measuring the former layout. It is cancelled, and this method starts
    // no second run beside it.
    if (m_pageBreakStatus == kPagesRunning) {
        cancelPageBreak(std::nullopt);
        return;
    }
    // The old breaks are cleared before pagination is enabled, because they were measured for the
    // former page shape.
    OrviaKitSetting::setPagesBreakInfo(std::nullopt);
    OrviaKitSetting::setPagesBreakEnable(true);
    StartPaginationLater(kPaginationDelay);
}

void ReadingViewController::ObserveMovies()
{
    const std::weak_ptr<void> owner = weak_from_this();
    pf::CNotificationCenter& center = pf::CNotificationCenter::Default();
    m_movieEnterObserver = center.Observe(
        pf::CMoviePlayerController::kWillEnterFullscreenNotification, nullptr,
        [this](const pf::CNotification&) { moviePlayerWillEnterFullscreen(); }, owner);
    m_movieExitObserver = center.Observe(
        pf::CMoviePlayerController::kWillExitFullscreenNotification, nullptr,
        [this](const pf::CNotification&) { moviePlayerWillExitFullscreen(); }, owner);
}

void ReadingViewController::moviePlayerWillEnterFullscreen()
{
    BookSettingData& s = settingData();
    // The reader's own lock must be copied before it is overwritten. With the lock off, the copy
    // is false, the setting turns true for the video, and the exit puts false back. This relies on
    // enter and exit coming in pairs: a second enter in between would remember the forced lock
    // instead.
    m_isNeedLockScreen = s.lockReadingScreen;
    s.lockReadingScreen = true;
}

void ReadingViewController::moviePlayerWillExitFullscreen()
{
    // Neither movie handler calls saveSettings, so forcing the lock and releasing it change only
    // the settings in memory.
    settingData().lockReadingScreen = m_isNeedLockScreen;
    m_isNeedLockScreen = false;
}

void ReadingViewController::UpdateStatusBarAppearance()
{
    // The platform asks the screen's preference again, which consumes a
    // raised refresh flag.
    pf::CApplication::Shared().SetStatusBarHidden(prefersStatusBarHidden(), false);
}

// ---- themes ----

void ReadingViewController::getHue(float* hue, float* saturation, float* brightness, const pf::CColor& color)
{
    HueSaturationBrightnessOf(color, hue, saturation, brightness);
}

void ReadingViewController::setReadingThemeType(int32_t type)
{
    // This changes the setting in memory and the kit's background, but neither saves nor redraws;
    // callers add those steps when they need them.
    BookSettingData& s = settingData();
    s.readingThemeType = type;
    // The custom colours are dereferenced for every theme, not just the custom ones, so
    // customReadingColor must be set before the first call.
    const ReadingBackground shown = ReadingBackgroundOfTheme(type, *s.customReadingColor);
    OrviaKitViewBackground background;
    background.setIsNightMode(shown.nightMode);
    background.setIsStretch(shown.stretch);
    background.setBacgroundImage(shown.backgroundImage);
    background.setBacgroundColor(shown.backgroundColor);
    background.setTextColor(shown.textColor);
    OrviaKitSetting::setBackground(background);
}

void ReadingViewController::readingThemeOptionChanged(int32_t type)
{
    // Picking the theme already in use ends here, without a save or a redraw.
    if (type == settingData().readingThemeType)
        return;
    setReadingThemeType(type);
    m_settingViewController->saveSettings();
    updateBookView();
}

void ReadingViewController::readingThemeOptionChangedByColorWheel(const CustomReadingColorData& wheel)
{
    const int32_t stored = settingData().readingThemeType;
    // Themes 9 and 10 are built straight from the wheel's colours, which lets the reader see them
    // change. This branch stores nothing in the settings and saves nothing.
    if (stored == 9 || stored == 10) {
        OrviaKitViewBackground background;
        if (stored == 9) {
            const EnvironmentCustom picture;
            background.setBacgroundImage(picture.backgroundImage());
            // For theme 9 the wheel's background colour is used only when there is no picture.
            // Theme 10 has no picture and takes the colour directly.
            if (!picture.backgroundImage() && wheel.bgColor)
                background.setBacgroundColor(CustomColorOf(*wheel.bgColor));
            background.setIsStretch(true);
        } else {
            background.setIsNightMode(false);
            if (wheel.bgColor)
                background.setBacgroundColor(CustomColorOf(*wheel.bgColor));
        }
        // A missing text colour leaves the background object's own default in place.
        if (wheel.textColor)
            background.setTextColor(CustomColorOf(*wheel.textColor));
        OrviaKitSetting::setBackground(background);
        // The kit receives the new background in both modes, but only reflowed text is redrawn for
        // it.
        if (Strategy() == 1)
            updateBookView();
        return;
    }
    // For the remaining themes the wheel's colours are not used: the stored theme is applied again
    // and saved, and only for reflowed text.
    if (Strategy() != 1)
        return;
    setReadingThemeType(stored);
    m_settingViewController->saveSettings();
    updateBookView();
}

void ReadingViewController::popupTheme(const std::shared_ptr<pf::CViewController>& screen)
{
    PresentViewController(screen, true);
}

void ReadingViewController::dismissTheme() { DismissViewController(true); }

// ---- brightness ----

void ReadingViewController::setLightDegree(float degree)
{
    // The setting keeps the degree exactly as given, while the kit gets 1.0 in place of NaN or
    // infinity. Nothing is saved here, so repeated changes cost no write; lightSelectedDone does
    // the saving.
    settingData().light = degree;
    OrviaKitSetting::setViewDegree(std::isfinite(degree) ? degree : 1.0f);
    if (m_scene)
        m_scene->updateViewWithoutDrawing();
}

void ReadingViewController::lightSelectedDone() { m_settingViewController->saveSettings(); }

// Stores and saves the degree without passing it to the kit, so the page's brightness does not
// change by this call.
void ReadingViewController::saveLightDegree(float degree)
{
    settingData().light = degree;
    m_settingViewController->saveSettings();
}

// ---- fonts ----

namespace {

// The keys must match the ones setGBKFont and setAnsiFont read, because a misspelt key would come
// through as an empty string.
pf::CValue FontEntry(const std::u16string& name, const std::u16string& path)
{
    const pf::CValue font = pf::CValue::Dictionary();
    font.Set(u"name", pf::CValue::Text(name));
    font.Set(u"path", pf::CValue::Text(path));
    return font;
}

} // namespace

void ReadingViewController::setVELMDefaultFontCn(const std::u16string& name, const std::u16string& path)
{
    // The settings screen is still in the middle of its change: the font
    // goes to the kit on the next turn of the run loop.
    const pf::CValue font = FontEntry(name, path);
    // The raw this is touched only after weak.lock() has shown that the reader still exists; if
    // the book was closed in the meantime, the font change is dropped.
    pf::PostToMain([weak = weak_from_this(), this, font] {
        if (weak.lock())
            setGBKFont(font);
    });
}

// Uses the same GBK font slot of the kit as the Chinese default font, so whichever of the two is
// set last is in force.
void ReadingViewController::setPDFDefaultFont(const std::u16string& name, const std::u16string& path)
{
    setVELMDefaultFontCn(name, path);
}

// Deferred in the same way as the Chinese font, but it ends in the kit's separate ANSI slot, so
// neither choice overwrites the other.
void ReadingViewController::setVELMDefaultFontEn(const std::u16string& name, const std::u16string& path)
{
    const pf::CValue font = FontEntry(name, path);
    pf::PostToMain([weak = weak_from_this(), this, font] {
        if (weak.lock())
            setAnsiFont(font);
    });
}

void ReadingViewController::setGBKFont(const pf::CValue& font)
{
    OrviaKitSetting::setGBKFont(TextAt(font, u"name"), TextAt(font, u"path"));
    updateBookView();
}

void ReadingViewController::setAnsiFont(const pf::CValue& font)
{
    OrviaKitSetting::setAnsiFont(TextAt(font, u"name"), TextAt(font, u"path"));
    updateBookView();
}

// Takes effect at once instead of on the next turn. A new font changes how much text fits on a
// page, so the page breaks have to be renewed and a plain redraw would not do.
void ReadingViewController::setTXTDefaultFont(const std::u16string& name, const std::u16string& path)
{
    OrviaKitSetting::setGBKFont(name, path);
    updateBookViewForPageBreak();
}

void ReadingViewController::setEPUBDefaultFontCn(const std::u16string& name, const std::u16string& path)
{
    setTXTDefaultFont(name, path);
}

// Fills the ANSI slot and leaves the GBK one alone; the page breaks are renewed here as well.
void ReadingViewController::setEPUBDefaultFontEn(const std::u16string& name, const std::u16string& path)
{
    OrviaKitSetting::setAnsiFont(name, path);
    updateBookViewForPageBreak();
}

// ---- the status bar ----

void ReadingViewController::showStatusBar(bool shown)
{
    // On a phone the change is only noted. AppearWithStatusBar finds the flag when the book next
    // appears and does the layout then.
    if (!ORGloble::isTablet()) {
        m_isNeededRefreshView = true;
        return;
    }
    if (m_sliderView && !m_sliderView->Subviews().empty()) {
        if (auto* background = dynamic_cast<pf::CImageView*>(m_sliderView->Subviews().front().get())) {
            // With the status bar shown, the strip borrows the top bar's picture turned by half a
            // turn. The other branch has to reset the transform, or its own picture would stay
            // upside down.
            if (shown) {
                background->SetImage(pf::CImage::Named("BookView_NaviagtionView.png").Stretchable(10, 10));
                background->SetTransform(pf::MakeRotation(kDisplayPi));
            } else {
                background->SetImage(pf::CImage::Named("BookView_SettingsBottom.png").Stretchable(10, 10));
                background->SetTransform(pf::IdentityTransform());
            }
        }
    }
    // Raised before the overlay branch, where UpdateStatusBarAppearance asks
    // prefersStatusBarHidden and uses up the flag.
    if (!shown)
        m_isNeededRefreshView = true;
    if (readingcontrols::IsOverlayMode()) {
        UpdateStatusBarAppearance();
        setBookViewFrame();
    } else {
        if (m_navigationView) {
            pf::CRect frame = m_navigationView->Frame();
            frame.origin = pf::MakePoint(0, 0);
            m_navigationView->SetFrame(frame);
        }
        pf::CApplication::Shared().SetStatusBarHidden(!shown, true);
        // The view takes the window's whole bounds after the status bar has changed, with the top
        // bar already back at the origin.
        if (pf::CWindow* window = pf::CApplication::Shared().KeyWindow())
            View()->SetFrame(window->Bounds());
        View()->SetNeedsDisplay();
    }
    // An open popover is presented again because the bar it points at may have moved. The anchor
    // sits 8 points above the settings button: a button at y 10 gives an anchor at y 2.
    if (m_wPopoverController && m_wPopoverController->IsPopoverVisible() && m_settingButton && m_bottomView) {
        pf::CRect anchor = m_settingButton->Frame();
        anchor.origin.y -= 8;
        anchor.size = m_settingButton->Bounds().size;
        m_wPopoverController->PresentFromRect(anchor, *m_bottomView, pf::kPopoverArrowDown, true);
    }
    // The usable page height may have changed, so types 2 and 3 need new page breaks; the rest
    // only need drawing again.
    const int32_t type = DocType();
    if (type == 2 || type == 3)
        updateBookViewForPageBreak();
    else
        updateBookView();
}

void ReadingViewController::AppearWithStatusBar()
{
    const BookSettingData& s = settingData();
    const bool overlay = readingcontrols::IsOverlayMode();
    pf::CApplication::Shared().SetStatusBarHidden(!s.showStatusBar, false);
    if (overlay)
        setBookViewFrame();
    if (ORGloble::isTablet())
        return;
    // The top bar is not tested inside this helper, so it may be called only under the null check
    // below.
    const auto placeTopBar = [this](double y) {
        pf::CRect frame = m_navigationView->Frame();
        frame.origin.y = float(y);
        m_navigationView->SetFrame(frame);
    };
    if (m_navigationView) {
        if (!overlay) {
            // Outside overlay mode the bar always returns to the top. In overlay mode it moves
            // only when it is visible and no refresh is pending.
            placeTopBar(0);
        } else if (!m_navigationView->IsHidden() && !m_isNeededRefreshView) {
            placeTopBar(TopBarClearOfStatusBar(*View()));
            if (pf::CView* strip = View()->ViewWithTag(kStatusBarStripTag)) {
                View()->BringSubviewToFront(strip);
                strip->SetHidden(false);
            }
        }
    }
    // An ordinary return to the book stops here, so pages are laid out again only after a change
    // that raised the flag.
    if (!m_isNeededRefreshView)
        return;
    if (overlay) {
        // With the option on, the flag is lowered before prefersStatusBarHidden is asked; with it
        // off, the question is asked while the flag is still raised. The order matters because the
        // flag can affect the answer, and it is down afterwards either way.
        if (s.showStatusBar)
            m_isNeededRefreshView = false;
        UpdateStatusBarAppearance();
        m_isNeededRefreshView = false;
    } else {
        if (pf::CWindow* window = pf::CApplication::Shared().KeyWindow())
            View()->SetFrame(window->Bounds());
        View()->SetNeedsDisplay();
        m_isNeededRefreshView = false;
    }
    const int32_t type = DocType();
    if (type == 2 || type == 3)
        updateBookViewForPageBreak();
    else
        updateBookView();
}
