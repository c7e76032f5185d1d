// The panels the reading screen's bar buttons open over the book: the
// contents box, the search screen, the settings and the reading
// environment. Tablets show them one at a time as popovers at their
// buttons, the same button closing its own; phones show the first three
// full screen with the rotation lock forced on until they close, and the
// environment panel as a popover too.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Settings/BookEnvironmentViewController.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Navigation.h"

namespace {

// The popover's frame: background margins and caps, and the content's
// margins beside the arrow pictures' side.
constexpr float kBackgroundMargin = 6;
constexpr int kBackgroundLeftCap = 17;
constexpr int kBackgroundTopCap = 9;
// Goes to the left of the settings and to the right of the contents box; the other panels do
// without it.
constexpr float kSideMargin = 85;
constexpr float kPhoneLeftMargin = 20;
constexpr float kVerticalMargin = -0.5f;
// How far the anchors move from their buttons: up for the bottom bar's
// panels (less for the phone's environment panel), down for search.
constexpr double kRaised = 8;
constexpr double kRaisedPhone = 4;
constexpr double kLowered = 10;
// The tablet's settings popover.
constexpr double kSettingsWidth = 320;
constexpr double kSettingsHeight = 480;
// The font transfer screen's bar picture and title.
constexpr double kTabletBarWidth = 548;
constexpr double kTabletTitleWidth = 540;
constexpr double kPhoneTitleWidth = 320;
constexpr double kBarHeight = 44;
constexpr double kOverlayShift = 20;

} // namespace

// Only the side margins depend on the panel. Settings get 85 left and 0 right, contents 0 and 85;
// the environment panel gets 20 on the left on a phone and 0 on a tablet.
pf::CPopoverAppearance ReadingViewController::initPopoverView(int panel)
{
    pf::CPopoverAppearance look;
    look.backgroundMargins = {kBackgroundMargin, kBackgroundMargin, kBackgroundMargin, kBackgroundMargin};
    look.backgroundLeftCap = kBackgroundLeftCap;
    look.backgroundTopCap = kBackgroundTopCap;
    float left = ORGloble::isTablet() ? 0 : kPhoneLeftMargin, right = 0;
    if (panel == kPopSettings) {
        left = kSideMargin;
        right = 0;
    } else if (panel == kPopContents) {
        left = 0;
        right = kSideMargin;
    }
    look.contentMargins = {kVerticalMargin, left, kVerticalMargin, right};
    look.arrowMargin = 0;
    look.downArrowImage = "BookView_Arrow.png";
    look.upArrowImage = "BookView_ArrowUp.png";
    return look;
}

// Buttons that do not exist are skipped. The actions capture a bare this and the owner is weak, so
// a button does not keep the reading screen alive.
void ReadingViewController::ConnectPanelButtons()
{
    const std::weak_ptr<void> owner = weak_from_this();
    const auto connect = [&owner](const std::shared_ptr<pf::CButton>& button, std::function<void()> action) {
        if (button)
            button->AddTarget(owner, pf::kControlEventTouchUpInside, [action](pf::CControl&) { action(); });
    };
    connect(m_catalogButton, [this] { showCatalog(); });
    // Called without text, this opens or closes the search screen but starts no search.
    connect(m_searchButton, [this] { searching(); });
    connect(m_settingButton, [this] { showSetting(); });
    connect(m_backgroundSetttingButton, [this] { setBackground(); });
    connect(m_bookMarkButton, [this] { addBookMark(); });
    connect(m_fixedFlowButton, [this] { changeFixedFlow(); });
    connect(m_lockScreenButton, [this] { lockScreen(); });
    connect(m_cropsButton, [this] { showCrops(); });
}

// Phones only. The reader's own lock setting is kept in m_isNeedLockScreen until
// handleReadingViewRotationForiPhone() puts it back. Each call needs that restore before the next
// one, or the forced true would be stored as the reader's choice.
void ReadingViewController::ForceLockForPanel(bool animated)
{
    if (ORGloble::isTablet())
        return;
    BookSettingData& settings = settingData();
    m_isNeedLockScreen = settings.lockReadingScreen;
    settings.lockReadingScreen = true;
    pf::CApplication::Shared().SetStatusBarHidden(!settings.showStatusBar, animated);
}

// Undoes ForceLockForPanel() first and then updates the book view, so the update already runs with
// the reader's own lock setting.
void ReadingViewController::handleReadingViewRotationForiPhone()
{
    if (ORGloble::isTablet())
        return;
    settingData().lockReadingScreen = m_isNeedLockScreen;
    updateBookView();
}

// Leaves m_currentPopView alone on purpose of the callers: they test it afterwards to learn
// whether the popover just closed was their own.
void ReadingViewController::DismissPopover()
{
    if (m_wPopoverController && m_wPopoverController->IsPopoverVisible())
        m_wPopoverController->Dismiss(true);
}

// Builds a new popover controller for each showing and points it at the panel's button. Callers
// close the previous popover and set m_currentPopView before they come here.
void ReadingViewController::PresentPopover(const std::shared_ptr<pf::CViewController>& content, pf::CSize size,
                                           int panel)
{
    m_wPopoverController = pf::CPopoverController::Create(content);
    m_wPopoverController->SetPopoverContentSize(size);
    m_wPopoverController->SetDelegate(std::static_pointer_cast<ReadingViewController>(shared_from_this()));
    m_wPopoverController->SetAppearance(initPopoverView(panel));
    pf::CButton* button = nullptr;
    // The bottom bar with a downward arrow suits three of the panels; only search sits in the
    // navigation bar and needs its own bar, arrow and shift.
    pf::CView* bar = m_bottomView.get();
    unsigned arrow = pf::kPopoverArrowDown;
    double shift = -kRaised;
    switch (panel) {
    case kPopContents:
        button = m_catalogButton.get();
        break;
    case kPopSearch:
        button = m_searchButton.get();
        bar = m_navigationView.get();
        arrow = pf::kPopoverArrowUp;
        shift = kLowered;
        break;
    case kPopSettings:
        button = m_settingButton.get();
        break;
    // The environment panel. It is the one shown as a popover on phones too, hence the smaller
    // shift of 4 there against 8 on tablets.
    default:
        button = m_backgroundSetttingButton.get();
        shift = ORGloble::isTablet() ? -kRaised : -kRaisedPhone;
        break;
    }
    // Without a button or its bar there is nothing to point at, so nothing is presented.
    if (button == nullptr || bar == nullptr)
        return;
    // The frame is in the coordinates of the button's parent but is presented in the bar, so the
    // button has to be a direct child of that bar.
    pf::CRect anchor = button->Frame();
    // Bounds keep their size when a view is transformed, while the frame's size would change with
    // it.
    if (panel == kPopSettings)
        anchor.size = button->Bounds().size;
    // A button at y 10 gives an anchor at 2 for a raised tablet panel and at 20 for search.
    anchor.origin.y += shift;
    m_wPopoverController->PresentFromRect(anchor, *bar, arrow, true);
}

// On a tablet a second press closes the box; on a phone the box is presented full screen unless it
// is already up.
void ReadingViewController::showCatalog()
{
    ForceLockForPanel(false);
    // Made once and reused for later openings, so the type and the delegate are set only here.
    if (!m_readingContents) {
        m_readingContents = ReadingContentsViewController::init();
        m_readingContents->docType = DocType();
        m_readingContents->delegate = std::static_pointer_cast<ReadingViewController>(shared_from_this());
    }
    if (ORGloble::isTablet()) {
        // The panel's name counts only while a popover is visible. If m_currentPopView still says
        // contents but nothing shows, the press opens the box again; if another panel shows, it is
        // closed and the contents follow.
        if (m_wPopoverController && m_wPopoverController->IsPopoverVisible()) {
            m_wPopoverController->Dismiss(true);
            if (m_currentPopView == kPopContents) {
                m_currentPopView = kPopNone;
                return;
            }
        }
        m_currentPopView = kPopContents;
        PresentPopover(
            m_readingContents,
            pf::MakeSize(ReadingContentsViewController::kPopoverWidth, ReadingContentsViewController::kPopoverHeight),
            kPopContents);
        return;
    }
    DismissPopover();
    // Presenting a controller that is already presented is an error in the view system, so a
    // repeated call does nothing.
    if (PresentedViewController() != m_readingContents.get())
        PresentViewController(m_readingContents, true);
}

// Serves both the search button, without text, and the selection menu, which passes the selected
// text. An empty text is still a text and is handed to selectionSearchClicked().
void ReadingViewController::searching(const std::optional<std::u16string>& text)
{
    ForceLockForPanel(true);
    DismissPopover();
    if (!m_searchViewController) {
        m_searchViewController = SearchViewController::init();
        m_searchViewController->delegate = std::static_pointer_cast<ReadingViewController>(shared_from_this());
        m_searchViewController->docType = DocType();
        m_searchViewController->initSearchView();
    }
    // The popover was dismissed above, so for a press on its own button only the mark is left to
    // clear. A text passed in is not searched in that case.
    if (m_currentPopView == kPopSearch) {
        m_currentPopView = kPopNone;
        return;
    }
    if (ORGloble::isTablet()) {
        m_currentPopView = kPopSearch;
        PresentPopover(m_searchViewController,
                       pf::MakeSize(SearchViewController::kPopoverWidth, SearchViewController::kPopoverHeight),
                       kPopSearch);
        if (text)
            m_searchViewController->selectionSearchClicked(*text);
        return;
    }
    // This member holds the search screen on phones and the settings on tablets, where
    // showSetting() fills it. Which one it holds depends on the device.
    if (!m_settingNavigationController) {
        m_settingNavigationController = pf::CNavigationController::Create(m_searchViewController);
        m_settingNavigationController->SetNavigationBarHidden(true);
    }
    // With a screen already presented nothing new is put up, but a given text is still searched
    // below.
    if (PresentedViewController() == nullptr)
        PresentViewController(m_settingNavigationController, true);
    if (text) {
        // Ends the search in progress before the new one begins, as the same search screen is used
        // again.
        m_searchViewController->stopSearching();
        m_searchViewController->selectionSearchClicked(*text);
    }
}

// m_settingViewController must exist before this is called. It gets the type, strategy and
// delegate on each opening, because the screen is kept between openings.
void ReadingViewController::showSetting()
{
    ForceLockForPanel(true);
    DismissPopover();
    SettingViewController& settings = *m_settingViewController;
    settings.setNCallerId(1);
    settings.setIsCreated(true);
    settings.setNActiveDocType(DocType());
    settings.setNCurrentStrategry(Strategy());
    settings.setDelegate(std::static_pointer_cast<ReadingViewController>(shared_from_this()));
    // Tested after DismissPopover(), so the second press on a tablet closes the settings and opens
    // nothing.
    if (m_currentPopView == kPopSettings) {
        m_currentPopView = kPopNone;
        return;
    }
    if (ORGloble::isTablet()) {
        // The tablet keeps one navigation controller for all openings of the settings.
        if (!m_settingNavigationController) {
            m_settingNavigationController = pf::CNavigationController::Create(m_settingViewController);
            m_settingNavigationController->SetNavigationBarHidden(true);
        }
        m_currentPopView = kPopSettings;
        PresentPopover(m_settingNavigationController, pf::MakeSize(kSettingsWidth, kSettingsHeight), kPopSettings);
        return;
    }
    // A new navigation controller each time, held only while presented.
    auto navigation = pf::CNavigationController::Create(m_settingViewController);
    navigation->SetNavigationBarHidden(true);
    PresentViewController(navigation, true);
}

// Takes no rotation lock, unlike the other three panels, since it is a popover on phones as well.
void ReadingViewController::setBackground()
{
    DismissPopover();
    if (!m_bookEnvironmentController) {
        m_bookEnvironmentController = BookEnvironmentViewController::init();
        m_bookEnvironmentController->setDelegateDataSource(
            std::static_pointer_cast<ReadingViewController>(shared_from_this()));
    }
    if (m_currentPopView == kPopEnvironment) {
        m_currentPopView = kPopNone;
        return;
    }
    m_currentPopView = kPopEnvironment;
    // Set at each opening and not just at creation, as the light and theme may have changed since
    // the panel was last shown.
    m_bookEnvironmentController->setSliderValue(settingData().light);
    m_bookEnvironmentController->setBackGroundColor(settingData().readingThemeType);
    PresentPopover(m_bookEnvironmentController, BookEnvironmentViewController::PanelSize(), kPopEnvironment);
}

// The mark is cleared as well, otherwise the next press in setBackground() would be taken for a
// closing one and show nothing.
void ReadingViewController::dismissEnvironmentPopover()
{
    DismissPopover();
    m_currentPopView = kPopNone;
}

// Closes the settings the way showSetting() opened them: the popover on a tablet, the presented
// controller on a phone.
void ReadingViewController::dismissSettingViewController()
{
    if (ORGloble::isTablet())
        DismissPopover();
    else if (PresentedViewController() != nullptr)
        DismissViewController(true);
    if (auto host = ReadingViewHost())
        host->setActiveScreen(std::static_pointer_cast<ReadingViewController>(shared_from_this()), 2);
}

void ReadingViewController::dismissReadingContents()
{
    // The phone's box closes itself.
    if (ORGloble::isTablet())
        DismissPopover();
}

// A phone has no popover to dismiss, so a notification is posted in its place.
void ReadingViewController::popAnnotationViewController()
{
    if (ORGloble::isTablet())
        dismissReadingContents();
    else
        pf::CNotificationCenter::Default().Post(kDismissViewNotification);
}

void ReadingViewController::didSelectedAnnotationViewController() { popAnnotationViewController(); }

// ---- the search screen's delegate ----

void ReadingViewController::searchingFor(const pf::CValue& params)
{
    // The search queue's thread: the scene stays while a step runs, as
    // the screen stops the search (and waits for it) before it closes the
    // scene.
    if (m_scene)
        m_scene->searchingFor(params);
}

void ReadingViewController::stopSearch()
{
    if (m_scene)
        m_scene->stopSearching();
}

// Goes through the search screen, which exists only after searching() has made it. The pagination
// code calls this for EPUB books when their breaks are thrown away.
void ReadingViewController::stopSearchingIfRunning()
{
    if (m_searchViewController)
        m_searchViewController->stopSearching();
}

// ---- the font transfer asked for by the settings screen ----

void ReadingViewController::popWifiTransferView(pf::CViewController& presenter)
{
    const bool tablet = ORGloble::isTablet();
    const bool overlay = readingcontrols::IsOverlayMode();
    auto fonts = WifiTransferFontsViewController::initWithNibName(WifiTransferFontsViewController::kNibName);
    const pf::ViewPtr& screen = fonts->View();
    if (!tablet)
        screen->InsertSubviewAt(SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView(), 0);
    // A presenter that is not a WifiTransferFontsDelegate gives a null pointer here, and the font
    // screen then has no delegate.
    fonts->setDelegate(std::dynamic_pointer_cast<WifiTransferFontsDelegate>(presenter.shared_from_this()));
    std::shared_ptr<pf::CNavigationController> navigation = !tablet && overlay
                                                                ? BookMgrNavigationForiOS7ViewController::Create(fonts)
                                                                : pf::CNavigationController::Create(fonts);
    // The view that takes the title and the close button: the screen itself on a phone, the bar
    // picture on a tablet.
    pf::CView* host = screen.get();
    // On a phone in overlay mode the title starts at y 20 and the close button at 28; otherwise
    // they start at 0 and 8.
    const double lower = !tablet && overlay ? kOverlayShift : 0;
    if (tablet) {
        const pf::CImage barPicture = pf::CImage::Named("BigNavigationBar.png");
        auto bar = std::make_shared<pf::CImageView>(barPicture);
        // From -4 to 544, so the picture reaches 4 points past each side of the 540 wide title.
        bar->SetFrame(pf::MakeRect(-4, 0, kTabletBarWidth, barPicture.Size().height));
        // Image views ignore touches by default, and the close button placed inside this one would
        // not get its taps.
        bar->SetUserInteractionEnabled(true);
        // Index 1 puts the picture above the bar's first subview, which is made transparent below.
        navigation->NavigationBar()->InsertSubviewAt(bar, 1);
        host = bar.get();
    } else {
        navigation->SetNavigationBarHidden(true);
        screen->SetBackgroundColor(overlay ? std::optional<pf::CColor>() : pf::MakeColor(0, 0, 0, 1));
    }
    if (!navigation->NavigationBar()->Subviews().empty())
        navigation->NavigationBar()->Subviews().front()->SetAlpha(0);
    auto title = pf::CLabel::Create(pf::MakeRect(0, lower, tablet ? kTabletTitleWidth : kPhoneTitleWidth, kBarHeight));
    title->SetBackgroundColor(std::nullopt);
    title->SetFont(pf::CFont::BoldSystemFont(20));
    title->SetTextColor(pf::MakeColor(1, 1, 1, 1));
    title->SetTextAlignment(pf::ETextAlignment::kCenter);
    title->SetText(readingcontrols::Localized(u"STRING_BOOKMANAGER_WIFITRANSFER"));
    title->SetShadow(pf::MakeColor(0, 0, 0, 1), pf::MakeSize(0, -1));
    host->AddSubview(title);
    auto close = pf::CButton::Create(pf::MakeRect(10, 8 + lower, 50, 30));
    close->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, 20), pf::kControlStateNormal);
    close->SetTitle(readingcontrols::Localized(u"STRING_CLOSE"), pf::kControlStateNormal);
    close->SetFont(pf::CFont::BoldSystemFont(15));
    // The button lies inside what the font screen is shown with; a strong pointer in its action
    // could keep the screen alive after it closes.
    const std::weak_ptr<WifiTransferFontsViewController> weakFonts = fonts;
    close->AddTarget(fonts, pf::kControlEventTouchUpInside, [weakFonts](pf::CControl&) {
        if (const auto f = weakFonts.lock())
            f->doingDone();
    });
    host->AddSubview(close);
    // Has to be set before presenting, which is when the style is read.
    if (tablet)
        navigation->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    presenter.PresentViewController(navigation, true);
}
