/*
 * Opens a book in a kit scene, restores the reader's place, saves it during reading and closes the
 * scene at the end. ViewDidLoad shows a waiting indicator and schedules openBook, which installs
 * the kit's view and has openBookForHistory restore the stored position and start pagination where
 * it is needed. A repeating timer, the move to the background and leaving the book all save
 * through writeCurrentBookData, which needs the scene still open. A null m_scene means that no
 * book is open, and the methods here test for it before they use the scene.
 */
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookViewer/ReadingSceneEvents.h"
#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Slider.h"
#include "Platform/Views/Gestures.h"

#include <cmath>

namespace {

// Core Foundation version numbers of the platform generations: above the
// first the status bar overlays the screen, below the second is before 5.0.
constexpr double kOverlayPlatform = 793;
constexpr double kOldestPlatform = 675;
// The waiting indicator's side.
constexpr double kIndicatorSide = 30;
// The tall phone's screen height, and how close a height must come to it.
constexpr double kTallPhoneHeight = 568;
constexpr double kTallPhoneTolerance = 0.000001;
// Usage events of an opened book by document type (VELM, PDF, TXT, EPUB).
constexpr int kOpenEvents[4] = {18, 15, 12, 22};

// Held weakly, so registering a host does not keep it alive. ReadingViewHost gives null before one
// is set and after it is gone, and callers must test for that.
std::weak_ptr<IReadingViewHost>& HostSlot()
{
    static std::weak_ptr<IReadingViewHost> host;
    return host;
}

bool IsOverlayMode() { return pf::CurrentDevice().coreFoundationVersion > kOverlayPlatform; }

// A stored float as the kit may take it: NaN and infinities as fallback.
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

std::shared_ptr<IReadingViewHost> ReadingViewHost() { return HostSlot().lock(); }
void SetReadingViewHost(std::weak_ptr<IReadingViewHost> host) { HostSlot() = std::move(host); }

ReadingViewController::ReadingViewController(std::string nibName) : m_nibName(std::move(nibName))
{
    // Made first, because settingData on the next line dereferences it.
    m_settingViewController = std::make_shared<SettingViewController>();
    m_isNeedLockScreen = settingData().lockReadingScreen;
    m_isClose = false;
}

std::shared_ptr<ReadingViewController> ReadingViewController::initWithNibName(const std::string& nibName)
{
    auto screen = std::make_shared<ReadingViewController>(nibName);
    // Set here and not in the constructor: no shared pointer to the screen exists until
    // make_shared has returned.
    screen->m_settingViewController->setDelegate(screen);
    return screen;
}

ReadingViewController::~ReadingViewController()
{
    // The observers' callbacks capture a bare this, so they are removed before any member goes.
    m_rotationObserver.Remove();
    m_backgroundObserver.Remove();
    m_movieEnterObserver.Remove();
    m_movieExitObserver.Remove();
    m_lockNoticeTimer.Invalidate();
    if (m_mailComposer)
        m_mailComposer->SetMailComposeDelegate(nullptr);
    // Drops calls still pending under this object's address, such as an openBook whose delay has
    // not run out.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
    // A PDF book's scene lives until the screen goes; any other scene still
    // held (a screen released without leaving) goes with it too.
    CloseScene();
}

BookSettingData& ReadingViewController::settingData() const { return *m_settingViewController->settingData(); }

// Gives -1 when no known format matches the path.
int32_t ReadingViewController::getDocTypefromPath(std::u16string_view path)
{
    const CMKBookFormat* format = CMKBookFormatOfPath(path);
    return format != nullptr ? format->docType : -1;
}

// The height kept free at the top: nonzero when the bar overlays the screen and the user has it
// shown. The page rectangle given to the kit and the frame of its view both subtract it, so the
// two must change together.
double ReadingViewController::statusBarInset() const
{
    return IsOverlayMode() && settingData().showStatusBar ? kStatusBarInset : 0;
}

// A square view counts as landscape, since the comparison is strict.
bool ReadingViewController::isPortrait()
{
    const pf::CRect bounds = View()->Bounds();
    return bounds.size.width < bounds.size.height;
}

// 0 is also the answer while no scene is open, so it does not prove that a book is there.
int32_t ReadingViewController::Strategy() const { return m_scene ? m_scene->getDocStrategy() : 0; }

void ReadingViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto view = pf::CView::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    // The screen covers the library it is presented over: what the book's
    // view leaves uncovered is the screen's own white, not the shelf below.
    view->SetBackgroundColor(pf::MakeColor(1, 1, 1, 1));
    LayOutControls(*view);
    SetView(view);
}

void ReadingViewController::ViewDidLoad()
{
    const std::weak_ptr<void> owner = weak_from_this();
    if (!ORGloble::isTablet()) {
        // Part of the rotation work of the reading controls; observed here
        // so that it lives exactly as long as the screen.
        m_rotationObserver = pf::CNotificationCenter::Default().Observe(
            kOrientationNotification, nullptr,
            [this](const pf::CNotification&) { handleReadingViewRotationForiPhone(); }, owner);
    }
    if (pf::CurrentDevice().coreFoundationVersion < kOldestPlatform && !settingData().showStatusBar)
        pf::CApplication::Shared().SetStatusBarHidden(true, false);
    if (IsOverlayMode())
        ObserveMovies();
    createWaitingView();
    startWaitingForLoading();
    m_backgroundObserver = pf::CNotificationCenter::Default().Observe(
        pf::CApplication::kDidEnterBackgroundNotification, nullptr,
        [this](const pf::CNotification&) { writeCurrentBookData(); }, owner);
    // openBook occupies the main thread while it works; the delay leaves the run loop time to draw
    // the indicator first.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(
            kOpenDelay, this, "openBook", [this] { openBook(); }, owner);
}

void ReadingViewController::createWaitingView()
{
    // A second call keeps the indicator already there, so two never lie on top of each other.
    if (m_activityIndicator)
        return;
    const pf::CRect bounds = View()->Bounds();
    m_activityIndicator = pf::CActivityIndicatorView::Create(pf::EActivityIndicatorStyle::kWhite);
    // Centres the square: in a view of 320 by 568 its origin is 160 - 15 = 145 and 284 - 15 = 269.
    // The four flexible margins below keep it centred when the view changes size.
    m_activityIndicator->SetFrame(pf::MakeRect(bounds.size.width / 2 - kIndicatorSide / 2,
                                               bounds.size.height / 2 - kIndicatorSide / 2, kIndicatorSide,
                                               kIndicatorSide));
    m_activityIndicator->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                             pf::kAutoresizingFlexibleRightMargin | pf::kAutoresizingFlexibleTopMargin |
                                             pf::kAutoresizingFlexibleBottomMargin);
    View()->AddSubview(m_activityIndicator);
}

void ReadingViewController::startWaitingForLoading()
{
    if (m_activityIndicator)
        m_activityIndicator->StartAnimating();
}

// Callable at any time: openBook and a memory warning both end the wait, and whichever comes
// second finds no indicator and returns.
void ReadingViewController::stopWaitingForLoading()
{
    if (!m_activityIndicator)
        return;
    m_activityIndicator->StopAnimating();
    m_activityIndicator->RemoveFromSuperview();
    m_activityIndicator.reset();
}

// The scene stays in a local variable until it has opened the book and given a view, and only then
// becomes m_scene. On each failing path it is closed and destroyed here, and the steps after that
// run with m_scene null.
void ReadingViewController::openBook()
{
    const pf::ViewPtr& view = View();
    const pf::CRect bounds = view->Bounds();
    std::unique_ptr<OrviaKitScene> scene = OrviaKitScene::create();
    const int32_t type = DocType();
    if (scene) {
        if (IsOverlayMode()) {
            // The strip is added even when the bar is off and is merely hidden then; its tag lets
            // it be found again.
            auto strip = pf::CView::Create(pf::MakeRect(0, 0, bounds.size.width, kStatusBarInset));
            strip->SetBackgroundColor(pf::MakeColor(0, 0, 0, 1));
            strip->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
            strip->SetTag(kStatusBarStripTag);
            strip->SetHidden(!settingData().showStatusBar);
            view->AddSubview(strip);
        }
        const double inset = statusBarInset();
        // Set before the open, so the kit knows the page area when it first lays out the book.
        OrviaKitSetting::setViewBoundryRect(pf::MakeRect(0, 0, bounds.size.width, bounds.size.height - inset));
        const int32_t result = m_userKey ? scene->open(m_bookPath, *m_userKey, type) : scene->open(m_bookPath, type);
        // Any result other than 0 is a failure. The screen stays up for now; openFailedAfter
        // dismisses it and shows the alert after the delay.
        if (result != 0) {
            scene->close();
            OrviaKitScene::destroy(std::move(scene));
            if (pf::CRunLoop* loop = pf::MainRunLoop())
                loop->PerformAfter(
                    kFailedAlertDelay, this, "openFailedAfter", [this] { openFailedAfter(); }, weak_from_this());
        } else {
            // Comes before openBookForHistory, whose first step is HandCropsToKit.
            setbookCropsInfo();
            if (pf::ViewPtr kitView = scene->getOrviaKitView()) {
                kitView->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0));
                view->AddSubview(kitView);
                m_scene = std::move(scene);
                m_events = std::make_shared<CReadingSceneEvents>(
                    std::static_pointer_cast<ReadingViewController>(shared_from_this()), m_settingViewController);
                openBookForHistory();
            } else {
                scene->close();
                OrviaKitScene::destroy(std::move(scene));
            }
        }
    }
    if (m_scene) {
        // Attached after the stored place has been restored, so what the scene reports during the
        // restoring does not reach the screen through these events.
        m_scene->setDelegate(m_events);
        m_scene->setResponder(shared_from_this());
    }
    stopWaitingForLoading();
    setToolbarStatus();
    if (m_bookTitleLabel) {
        m_bookTitleLabel->SetText(m_bookTitle);
        m_bookTitleLabel->SetTextColor(pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1));
    }
    // Called after the kit's view was added, so the picture lies above it.
    ShowHelpPicture();
    // The range test keeps the index inside the four-entry table; a type of -1 records nothing. A
    // PDF, type 1, records event 15.
    if (type >= 0 && type <= 3)
        ORStatistics::event(kOpenEvents[type]);
}

void ReadingViewController::ShowHelpPicture()
{
    pf::CUserDefaults& defaults = ORGloble::userDefaults();
    if (!defaults.Bool(u"firstLaunch"))
        return;
    // Cleared before the picture is shown, so it appears once even if the reader never taps it
    // away.
    defaults.Set(u"firstLaunch", pf::CValue::Boolean(false));
    const pf::CDeviceFacts device = pf::CurrentDevice();
    // Tablets choose by orientation and phones by height: 568 differs from the tall height by 0
    // and gets the iPhone5 picture, 480 differs by 88 and gets the iPhone4 one.
    if (device.IsTablet())
        m_helpImageName = pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation())
                              ? "BookView_Help_iPad_Landscape.png"
                              : "BookView_Help__iPad_Portrait.png";
    else
        m_helpImageName = std::fabs(device.screenHeight - kTallPhoneHeight) < kTallPhoneTolerance
                              ? "BookView_Help_iPhone5.png"
                              : "BookView_Help_iPhone4.png";
    m_helpImageView = std::make_shared<pf::CImageView>(pf::CImage::Named(m_helpImageName));
    m_helpImageView->SetFrame(View()->Bounds());
    m_helpImageView->SetUserInteractionEnabled(true);
    auto tap = std::make_shared<pf::CTapGestureRecognizer>();
    tap->SetAction([this](pf::CGestureRecognizer& g) {
        // Acts on the end of the tap, so other states of the recognizer leave the picture in
        // place.
        if (g.State() == pf::EGestureState::kEnded)
            cancelHelpView();
    });
    m_helpImageView->AddGestureRecognizer(tap);
    View()->AddSubview(m_helpImageView);
}

void ReadingViewController::cancelHelpView()
{
    if (!m_helpImageView)
        return;
    m_helpImageView->RemoveFromSuperview();
    m_helpImageView.reset();
}

void ReadingViewController::setbookCropsInfo()
{
    if (!m_bookSrcData)
        return;
    std::shared_ptr<BookCropsInfo> crops = m_bookSrcData->getCropsInfoByPath(m_bookPath);
    // A book without stored crops gets an empty record, so m_bookCropsInfo is not null once there
    // is a book source.
    m_bookCropsInfo = crops ? crops : std::make_shared<BookCropsInfo>();
}

void ReadingViewController::openBookForHistory()
{
    if (!m_scene)
        return;
    HandCropsToKit();
    // Looked up under the strategy the scene opened with; the stored reading mode is applied
    // further down.
    const std::shared_ptr<BookHistoryInfo> history =
        m_bookSrcData ? m_bookSrcData->getTheBookHistory(m_bookPath, m_scene->getDocStrategy()) : nullptr;
    bool cached = false;
    const int32_t type = DocType();
    if (history) {
        // A text scale the kit can lay out by: none, NaN, infinite or not
        // above 0 (as a NaN comes back from the database) reads as 1.0.
        const double stored = Finite(history->reflowScale.value_or(1.0), 1.0);
        const double scale = stored > 0 ? stored : 1.0;
        m_fCurrentSacle = float(scale);
        cached = getPagesBreakInfo();
        const pf::CValue position = pf::CValue::Dictionary();
        // A value the history lacks is left out of the position, so a missing paragraph is not
        // passed off as paragraph 0.
        if (history->reflowStartParaIndex)
            position.Set(u"para", pf::CValue::Integer(*history->reflowStartParaIndex));
        if (history->reflowStartElemIndex)
            position.Set(u"elem", pf::CValue::Integer(*history->reflowStartElemIndex));
        if (history->curPageNo)
            position.Set(u"page", pf::CValue::Integer(*history->curPageNo));
        position.Set(u"percent", pf::CValue::Real(float(Finite(history->readingProcess, 0))));
        position.Set(u"flowScale", pf::CValue::Real(float(scale)));
        // Only type 0, a VELM book, takes the stored mode, and a missing one reads as 0. Mode,
        // settings and frame all come before gotoPosition, so that the jump is made in the layout
        // the reader will see.
        if (type == 0)
            m_scene->setDocStrategy(int32_t(history->readingMode.value_or(0)));
        loadBookSettings(type);
        ApplyBrightness();
        const pf::CRect bounds = View()->Bounds();
        const double inset = statusBarInset();
        if (pf::ViewPtr kitView = m_scene->getOrviaKitView())
            kitView->SetFrame(pf::MakeRect(0, inset, bounds.size.width, bounds.size.height - inset));
        m_scene->gotoPosition(position);
    } else {
        // Without a history there is no place to jump to: the settings are applied and the book is
        // drawn where the scene opened it.
        cached = getPagesBreakInfo();
        loadBookSettings(type);
        ApplyBrightness();
        updateBookView();
    }
    // Cached page breaks are used as they are. Otherwise only TXT and EPUB books, types 2 and 3,
    // are paginated; a VELM or PDF book skips both branches.
    if (cached) {
        updatePagesScreen(false);
    } else if (type == 2 || type == 3) {
        // The kit's settings are static and outlast a scene, so breaks set earlier are cleared
        // before new ones are computed.
        OrviaKitSetting::setPagesBreakInfo(std::nullopt);
        OrviaKitSetting::setPagesBreakEnable(true);
        // Posted, so that openBook can first attach the delegate through which pagination asks its
        // question and reports progress. The weak pointer is locked before m_scene is read,
        // because the screen may be gone by the time the task runs.
        pf::PostToMain([weak = std::weak_ptr<pf::CViewController>(shared_from_this()), this] {
            if (weak.lock() && m_scene)
                m_scene->startProcessPagesBreak();
        });
        updatePagesScreen(true);
    }
    // Read back from the scene, since the stored mode may have changed it above.
    m_settingViewController->setNCurrentStrategry(m_scene->getDocStrategy());
}

void ReadingViewController::ApplyBrightness()
{
    // The view took the kit's brightness when the scene opened, before the
    // reader's was pushed; the kit shows a new one only when asked.
    if (m_scene)
        m_scene->updateViewWithoutDrawing();
}

void ReadingViewController::updateBookView()
{
    if (!m_scene)
        return;
    const pf::CRect bounds = View()->Bounds();
    const double inset = statusBarInset();
    if (pf::ViewPtr kitView = m_scene->getOrviaKitView())
        kitView->SetFrame(pf::MakeRect(0, inset, bounds.size.width, bounds.size.height - inset));
    m_scene->updateView();
}

void ReadingViewController::openFailedAfter()
{
    DismissViewController(true);
    const pf::CBundle bundle = pf::CBundle::Main();
    auto alert = pf::CAlertView::Create(bundle.LocalizedString(u"OPENBOOK_FAILED"),
                                        bundle.LocalizedString(u"OPENBOOK_FAILED_DETAILED"), {},
                                        bundle.LocalizedString(u"BUTTON_OK"), {});
    alert->Show();
}

// ---- saving and leaving ----

void ReadingViewController::writeCurrentBookData()
{
    // Without a scene there is no position: writing page 0 over the saved
    // one would lose the reader's place after a failed open.
    if (!m_scene || m_bookPath.empty() || !m_bookSrcData)
        return;
    const pf::CValue position = pf::CValue::Dictionary();
    // Fills the dictionary it is given. The keys read below are the ones openBookForHistory sets
    // when it restores a place, so both methods must change together.
    m_scene->getCurrentPosition(position);
    BookHistoryInfo history(m_bookPath);
    history.readingMode = m_scene->getDocStrategy();
    history.curPageNo = position.Get(u"page").AsInteger();
    const pf::CValue flowScale = position.Get(u"flowScale");
    // A missing, NaN or infinite scale is saved as 1.0. A missing one leaves m_fCurrentSacle
    // alone: with 1.5 in use and no flowScale given, the record gets 1.0 and the member stays 1.5.
    history.reflowScale = flowScale.IsNull() ? 1.0 : Finite(flowScale.AsReal(), 1.0);
    history.fixedScale = 1.0;
    history.reflowStartParaIndex = position.Get(u"para").AsInteger();
    history.reflowStartElemIndex = position.Get(u"elem").AsInteger();
    history.readingProcess = float(Finite(position.Get(u"percent").AsReal(), 0));
    if (!flowScale.IsNull())
        m_fCurrentSacle = float(*history.reflowScale);
    m_bookSrcData->updateHistoryInfo(history);
    RecordPageCount();
}

void ReadingViewController::RecordPageCount()
{
    // The scan counted a reflowed book's pages before any layout: once
    // paginated, the record takes the count the reader shows.
    const std::optional<int64_t> pages = PaginatedPageCount();
    // m_bookSrcData is used untested here, because writeCurrentBookData has already returned if it
    // is null.
    BookDatabase* database = m_bookSrcData->bookDatabaseQuery();
    if (!pages || !database)
        return;
    const std::shared_ptr<BookBaseFullInfo> record = database->getFileBaseFullInfoByPath(m_bookPath);
    // This runs with each timed save; an unchanged count ends it here and spares a database write.
    if (!record || record->totalNo() == pages)
        return;
    record->setTotalNo(pages);
    database->updateFileInfo(*record);
}

void ReadingViewController::ViewWillAppear(bool)
{
    if (auto host = ReadingViewHost())
        host->setActiveScreen(std::static_pointer_cast<ReadingViewController>(shared_from_this()), 2);
    AppearWithStatusBar();
    // Ticks before the book has opened, or after a failed open, save nothing, because
    // writeCurrentBookData returns without a scene.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        m_saveCurrentPageTimer = loop->ScheduleTimer(
            kSaveInterval, true, [this] { writeCurrentBookData(); }, weak_from_this());
}

void ReadingViewController::ViewWillDisappear(bool)
{
    // Each appearance schedules a new timer, so it has to be stopped here or several would run
    // side by side.
    m_saveCurrentPageTimer.Invalidate();
    m_saveCurrentPageTimer = pf::CRunLoopToken();
}

// Called on leaving and again by the destructor; each step tolerates that there is nothing left to
// close.
void ReadingViewController::CloseScene()
{
    // A search step works on the scene from the search queue's thread: it
    // ends before the scene does.
    stopSearchingIfRunning();
    // In the other order the scene's close would wait for a pagination thread that is itself
    // waiting for this one. The events object is kept, so styles handed back during the close
    // still reach the settings.
    if (m_events)
        m_events->Close();
    if (!m_scene)
        return;
    m_scene->close();
    OrviaKitScene::destroy(std::move(m_scene));
}

// The place is saved while the scene is still open, since writeCurrentBookData does nothing
// without one. A PDF scene is left open here and closed by the destructor.
void ReadingViewController::backToBookMgr()
{
    m_isClose = true;
    stopSearchingIfRunning();
    writeCurrentBookData();
    if (DocType() != 1)
        CloseScene();
    pf::CApplication::Shared().SetStatusBarHidden(false, true);
    // With a host, the host dismisses the screen and then refreshes the library: an empty search
    // field brings back the current group, any other text runs the search again so that its
    // results stay. Without one the screen dismisses itself.
    auto host = ReadingViewHost();
    if (host)
        host->dismissReadingScreen(true);
    else
        DismissViewController(true);
    if (host) {
        if (host->searchBarText().empty())
            host->showCurrentGroup();
        else
            host->searchAgain();
    }
    if (ORGloble::isTablet())
        pf::CNotificationCenter::Default().Post(kDirectionChangeNotification);
}

void ReadingViewController::didReceiveMemoryWarning()
{
    stopWaitingForLoading();
    // The library's views are what is given up; the open book and its scene stay.
    if (auto host = ReadingViewHost())
        host->releaseLibraryViews();
}

void ReadingViewController::viewDidUnload() { m_backgroundObserver.Remove(); }

// The event is passed on by CReadingSceneEvents on the main thread, so the flag is written there
// and not on a kit thread.
void ReadingViewController::donePageDrawing() { m_isDrawingPage = false; }

void ReadingViewController::changedPage()
{
    // While the reader drags the slider the box shows the slider's target.
    if (m_slider && m_slider->IsTracking())
        return;
    setInfoView();
}
