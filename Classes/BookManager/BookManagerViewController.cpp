/*
 * Carries the library screen from its creation to its teardown and connects it to the rest of the
 * program. awakeFromNib prepares the settings, the search bar and the folder watcher; ViewDidLoad
 * then makes the library model and registers the screen for notifications and downloads. The first
 * ViewWillAppear builds the bars, later ones rescan and reload, and ViewDidAppear queues the
 * reopening of a book. The watcher, notification, sharing and delayed callbacks hold the screen
 * only weakly, so they do nothing once it is gone.
 */
#include "Classes/BookManager/BookManagerViewController.h"

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

namespace {

// Empty until getCurrentBookManager makes a screen or ViewDidLoad registers one.
std::shared_ptr<BookManagerViewController>& SharedScreen()
{
    // Never destroyed with the process's statics: the screen's teardown
    // stops the kit, which must not run after the kit's own statics went.
    static auto* shared = new std::shared_ptr<BookManagerViewController>();
    return *shared;
}

// The last step of the screen's destructor, kept replaceable through setKitTeardown. It is never
// destroyed either, so a screen that goes late can still call it.
std::function<void()>& KitTeardown()
{
    static auto* teardown = new std::function<void()>([] { OrviaKit::destroy(); });
    return *teardown;
}

constexpr const char16_t* kEverLaunchedKey = u"everLaunched";
constexpr const char16_t* kFirstLaunchKey = u"firstLaunch";
constexpr const char16_t* kBookSortTypeKey = u"bookSortType";

std::shared_ptr<SwitchElement> MakeSwitch(const char* left, const char* right)
{
    return SwitchElement::initWithImageArray({pf::CImage::Named("SwitchBackGround.png"), pf::CImage::Named(left),
                                              pf::CImage::Named(right), pf::CImage::Named("SwitchElement.png")},
                                             0);
}

} // namespace

// Never returns null, but a screen made here has only been constructed: it has no library model
// until its view is loaded.
std::shared_ptr<BookManagerViewController> BookManagerViewController::getCurrentBookManager()
{
    auto& shared = SharedScreen();
    if (!shared)
        shared = std::make_shared<BookManagerViewController>();
    return shared;
}

// Makes nothing and may return null, for callers that must not bring a screen into being.
std::shared_ptr<BookManagerViewController> BookManagerViewController::currentBookManager() { return SharedScreen(); }

// Gives up only the shared reference; the screen lives on while someone else holds it.
void BookManagerViewController::releaseCurrentBookManager() { SharedScreen().reset(); }

void BookManagerViewController::setKitTeardown(std::function<void()> teardown)
{
    // An empty function brings back the default, so the destructor always finds something to call.
    KitTeardown() = teardown ? std::move(teardown) : std::function<void()>([] { OrviaKit::destroy(); });
}

// How the download queue reaches this screen: the library model records a
// book, the screen shows a group.
class BookManagerViewController::StoreLibrary final : public IBookStoreLibrary {
public:
    // Held weakly, since the download queue may still call after the screen has gone. The answers
    // are then false, nothing done, or empty text.
    explicit StoreLibrary(const std::shared_ptr<BookManagerViewController>& screen) : m_screen(screen) {}
    bool addDownloadBook(const std::u16string& path) override
    {
        const auto screen = m_screen.lock();
        // False can mean that the screen or its library model is missing, as well as that the
        // model refused the book.
        return screen && screen->bookSrcData() && screen->bookSrcData()->addDownloadBook(path);
    }
    void didSelectGroupTableViewController(int32_t groupID, const std::u16string& groupName) override
    {
        const auto screen = m_screen.lock();
        if (!screen)
            return;
        // The screen's own method takes a group object, so the number and name are wrapped in one
        // for this call.
        auto group = std::make_shared<BookGroupInfo>();
        group->setGroupID(groupID);
        group->setGroupName(groupName);
        screen->didSelectGroupTableViewController(group);
    }
    std::u16string getDownloadBook(const std::u16string& identifier) override
    {
        const auto screen = m_screen.lock();
        return screen && screen->bookSrcData() ? screen->bookSrcData()->getDownloadBook(identifier) : std::u16string();
    }

private:
    std::weak_ptr<BookManagerViewController> m_screen;
};

BookManagerViewController::BookManagerViewController() { initMembers(); }

// The order matters: the sources of events are cut off first, then the screens go, and the kit is
// stopped last.
BookManagerViewController::~BookManagerViewController()
{
    viewDidUnload();
    m_documentWatcher.reset();
    // The reading screen and its scene go before the kit: the kit stops no
    // engine under an open book, so only this order stops the engines.
    m_readingController.reset();
    m_front.reset();
    m_shelf.reset();
    m_list.reset();
    m_settingViewController.reset();
    if (const auto& teardown = KitTeardown())
        teardown();
}

// Runs in the constructor and again in awakeFromNib, so it may only reset what is not yet in use
// at either time.
void BookManagerViewController::initMembers()
{
    // False makes the next ViewWillAppear build the bars.
    m_bInitToolbar = false;
    // True means that no rescan is running; TryOppointedBook would otherwise wait for one that
    // never started.
    m_bfinishedCheckedBookState = true;
    m_curBookGroupInfo.reset();
    m_front.reset();
    m_curBookInfoPath.reset();
    m_eCommandType = kCommandNone;
    m_eBooksArrayType = 0;
    m_nGroupCountFromIndex = 0;
    m_bRotated = true;
    m_arrBooksDisplay.reset();
}

bool BookManagerViewController::IsTablet() const { return pf::CurrentDevice().IsTablet(); }

void BookManagerViewController::awakeFromNib()
{
    initMembers();
    m_eDisplayType = kDisplayNotChosen;
    pf::CUserDefaults& defaults = ORGloble::userDefaults();
    // Without the key this is the first launch: the help flag set here keeps ViewDidAppear from
    // opening a book. The key itself is written later, by ReadFirstLaunchFlags.
    if (defaults.Bool(kEverLaunchedKey))
        defaults.Set(kFirstLaunchKey, pf::CValue::Boolean(false));
    else
        m_isShowingHelpview = true;
    m_sortType = static_cast<int>(defaults.Integer(kBookSortTypeKey));

    const pf::CDeviceFacts device = pf::CurrentDevice();
    m_searchBar = pf::CSearchBar::Create(pf::MakeRect(0, 12, device.IsTablet() ? 450 : 190, 44));
    m_searchBar->SetBackgroundHidden(true);
    if (device.coreFoundationVersion > 793) {
        m_searchBar->SetTintColor(pf::WhiteColor());
        m_searchBar->SetPlaceholder(pf::CBundle::Main().LocalizedString(u"STRING_BOOKMANAGER_SEARCH_PLACEHOLDER"));
    } else {
        m_searchBar->SetBackgroundColor(std::nullopt);
    }
    m_switchShelfList = MakeSwitch("TurnToBookShelf.png", "TurnToBookList.png");
    m_switchTimeABC = MakeSwitch("SortByTime.png", "SortByABC.png");

    // Without a main run loop there is no watcher, and changes in Documents are then not reported
    // by this road.
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        std::weak_ptr<pf::CViewController> weak = weak_from_this();
        m_documentWatcher = std::make_unique<pf::CFolderWatcher>(*loop, ORGloble::getDocumentsPath(), [weak] {
            if (auto self = weak.lock())
                static_cast<BookManagerViewController&>(*self).directoryDidChange();
        });
        m_documentWatcher->Start();
    }
    m_wifiOpening = false;
}

void BookManagerViewController::ViewDidLoad()
{
    initPopoverView();
    SetTitle(u"BookMgr");
    View()->SetBackgroundColor(pf::BlackColor());
    // The loaded screen takes the shared place, even from one that getCurrentBookManager made
    // before.
    SharedScreen() = std::static_pointer_cast<BookManagerViewController>(shared_from_this());
    // The model outlives a reload of the view. Another delegate that was set on it is left in
    // place; the screen steps in only when there is none.
    if (!m_bookSrcData) {
        m_bookSrcData = std::make_shared<BookSrcData>();
        // Set before initMembers, so the model has its delegate from the start.
        m_bookSrcData->setReadBookdelegate(this);
        m_bookSrcData->initMembers();
    } else if (!m_bookSrcData->readBookdelegate()) {
        m_bookSrcData->setReadBookdelegate(this);
    }
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
    // The file-sharing passes ask for a rescan or another pass; both reach
    // the screen on the main thread.
    {
        std::weak_ptr<pf::CViewController> weak = weak_from_this();
        m_bookSrcData->setSharingCalls({[weak] {
                                            if (auto self = weak.lock())
                                                static_cast<BookManagerViewController&>(*self).checkBookState();
                                        },
                                        [weak] {
                                            if (auto self = weak.lock())
                                                static_cast<BookManagerViewController&>(*self).directoryDidChange();
                                        }});
    }
    // The reading screens this screen presents reach it through their host.
    SetReadingViewHost(std::static_pointer_cast<BookManagerViewController>(shared_from_this()));
    ObserveNotifications();
    BookStoreDownloadingSessions& downloads = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    m_storeLibrary =
        std::make_shared<StoreLibrary>(std::static_pointer_cast<BookManagerViewController>(shared_from_this()));
    // The library is set before the saved downloads are read, so a download taken up again already
    // has somewhere to record its book.
    downloads.setLibrary(m_storeLibrary);
    downloads.readDownloadingStateList();
}

void BookManagerViewController::ObserveNotifications()
{
    // Drops the earlier observers first; a second load of the view would otherwise have each
    // notification handled twice.
    viewDidUnload();
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // Registers one handler. The screen is locked for the length of the call, so it cannot go away
    // under its handler.
    auto on = [this, weak](const char16_t* name,
                           std::function<void(BookManagerViewController&, const pf::CValue&)> fn) {
        m_observers.push_back(pf::CNotificationCenter::Default().Observe(
            name, nullptr,
            [weak, fn](const pf::CNotification& note) {
                if (auto self = weak.lock())
                    fn(static_cast<BookManagerViewController&>(*self), note.object);
            },
            weak));
    };
    on(kAddBookNotification, [](BookManagerViewController& s, const pf::CValue& o) { s.handleAddBook(o); });
    on(kDeleteBookNotification, [](BookManagerViewController& s, const pf::CValue& o) { s.handleDeleteBook(o); });
    on(BookMgrCustomGroupView::kGotoPrevGroupPageNotification,
       [](BookManagerViewController& s, const pf::CValue&) { s.gotoPrevGroupPage(); });
    on(BookMgrCustomGroupView::kGotoNextGroupPageNotification,
       [](BookManagerViewController& s, const pf::CValue&) { s.gotoNextGroupPage(); });
    on(BookMgrCustomGroupButtonBase::kGroupChangedNotification,
       [](BookManagerViewController& s, const pf::CValue& o) { s.groupChangedFromCustomView(o); });
    on(BookSrcData::kAddDownloadBookNotification,
       [](BookManagerViewController& s, const pf::CValue&) { s.addDownloadBook(); });
    on(BookSrcData::kAddLocalBookNotification,
       [](BookManagerViewController& s, const pf::CValue&) { s.addLocalBook(); });
    on(kReturnToMgrNotification, [](BookManagerViewController& s, const pf::CValue&) { s.handlecloseBook(); });
}

// Only stops the notifications; the views and the library model stay. Both the destructor and
// ObserveNotifications use it for that.
void BookManagerViewController::viewDidUnload() { m_observers.clear(); }

void BookManagerViewController::ViewWillAppear(bool)
{
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
    const bool tablet = IsTablet();
    // The bar is made with the navigation controller's view.
    pf::CNavigationController* navigation = NavigationController();
    if (navigation && navigation->NavigationBar()) {
        navigation->NavigationBar()->SetTag(tablet ? kTabletNavigationBarTag : kPhoneNavigationBarTag);
        resetNavigationController();
        navigation->NavigationBar()->SetClipsToBounds(false);
    }
    // Only the first appearance builds the bars; doing it again would add a second set of views on
    // top.
    if (!m_bInitToolbar) {
        m_bInitToolbar = true;
        BuildBars();
        initBookMgrState();
    } else {
        // The views let go of their old lists before the rescan and the reload, so they do not
        // show stale books. m_front may be the shelf or the list itself, in which case it is
        // merely cleared twice.
        if (m_shelf)
            m_shelf->setArrSrcData(nullptr);
        if (m_list)
            m_list->setArrSrcData(nullptr);
        if (m_front)
            m_front->setArrSrcData(nullptr);
        if (m_shelf)
            m_shelf->View()->SetFrame(getBookShelfViewBounds());
        checkBookState();
        reloadBooksToMgr(false);
        if (m_searchBar)
            m_searchBar->ResignFirstResponder();
    }
    // Made anew on each appearance, so a file name setting changed in the meantime reaches
    // getDisplayTitle.
    m_settingViewController = std::make_shared<SettingViewController>();
    const BookSettingData& settings = *m_settingViewController->operation().settingData();
    m_displayFileName[0] = settings.velmData->displayFileName;
    m_displayFileName[1] = settings.pdfData->displayFileName;
    m_displayFileName[2] = settings.epubData->displayFileName;
    ReadFirstLaunchFlags();
}

// The first appearance of the first launch sets both keys and opens the help. The next appearance
// already finds kEverLaunchedKey and turns kFirstLaunchKey off, even within the same run.
void BookManagerViewController::ReadFirstLaunchFlags()
{
    pf::CUserDefaults& defaults = ORGloble::userDefaults();
    if (defaults.Bool(kEverLaunchedKey)) {
        defaults.Set(kFirstLaunchKey, pf::CValue::Boolean(false));
        return;
    }
    defaults.Set(kEverLaunchedKey, pf::CValue::Boolean(true));
    defaults.Set(kFirstLaunchKey, pf::CValue::Boolean(true));
    // Written out at once, so the help is not shown again if the program ends while it is open.
    defaults.Synchronize();
    launchHelpViewController();
}

// Makes both bars once and places them: on tablets in the library's own view, on phones over the
// platform's navigation bar if there is one.
void BookManagerViewController::BuildBars()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    pf::CNavigationController* navigation = NavigationController();
    // A controller without a bar is treated as none, so the branches below can use NavigationBar()
    // unchecked.
    if (navigation && !navigation->NavigationBar())
        navigation = nullptr;
    m_naviBar = std::make_shared<BookMgrNavigationBarView>();
    m_naviBar->bookManger = this;
    m_toolBar = std::make_shared<BookMgrToolBarView>();
    m_toolBar->bookManger = this;
    if (m_searchBar)
        m_searchBar->SetDelegate(searchBarDelegate());
    const pf::ViewPtr& bar = m_naviBar->View();
    if (device.IsTablet()) {
        const bool portrait = !pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation());
        // The width follows the status bar's orientation: 768 in portrait and 1024 in landscape.
        bar->SetFrame(pf::MakeRect(0, device.coreFoundationVersion > 793 ? 20 : 0, portrait ? 768 : 1024,
                                   BookMgrNavigationBarView::kTabletHeight));
        m_naviBar->resetRect(bar->Frame());
        m_naviBar->resetButtonsFrameWithOrinentation(pf::CApplication::Shared().StatusBarOrientation());
        View()->AddSubview(bar);
        // The tablet's bar takes the place of the platform's, which would otherwise be shown as
        // well.
        if (navigation)
            navigation->SetNavigationBarHidden(true);
    } else {
        pf::CRect barFrame = pf::MakeRect(0, 0, device.screenWidth, BookMgrNavigationBarView::kPhoneHeight);
        if (navigation) {
            const auto& platformBar = navigation->NavigationBar();
            barFrame = pf::MakeRect(0, 0, platformBar->Bounds().size.width, platformBar->Bounds().size.height);
            // The platform bar's first subview is made transparent so that it does not show behind
            // the bar laid over it.
            if (!platformBar->Subviews().empty())
                platformBar->Subviews().front()->SetAlpha(0);
        }
        bar->SetFrame(barFrame);
        m_naviBar->resetRect(barFrame);
        if (navigation)
            navigation->NavigationBar()->AddSubview(bar);
        else
            View()->AddSubview(bar);
    }
    // The toolbar along the bottom of the library view, on tablets too: it
    // carries the tablet's group strip.
    View()->AddSubview(m_toolBar->View());
    PlaceToolBar();
}

void BookManagerViewController::ViewDidAppear(bool)
{
    // A finished or abandoned move, deletion or sorting falls back to plain editing, so the user
    // stays in edit mode.
    if (m_eCommandType == kCommandMoving || m_eCommandType == kCommandDeleteConfirmed ||
        m_eCommandType == kCommandSorting)
        m_eCommandType = kCommandEditing;
    // While the help is up or a private group is shown, no book is opened over it.
    if (m_isShowingHelpview || m_isPrivateGroup)
        return;
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        std::weak_ptr<pf::CViewController> weak = weak_from_this();
        // Queued on every appearance, which does no harm: opentheOppointedBook uses up the launch
        // mode on its first run and returns early afterwards.
        loop->PerformAfter(0.5, this, "opentheOppointedBook", [weak] {
            if (auto self = weak.lock())
                static_cast<BookManagerViewController&>(*self).opentheOppointedBook();
        });
    }
}

std::u16string BookManagerViewController::getBookDisplayTitle(const BookInfo& book) { return getDisplayTitle(book); }

void BookManagerViewController::statusHasBeenChanged(SwitchElement& element)
{
    // Switches are told apart by address. Position 0 shows the shelf and any other the list; the
    // switch for the sort order changes nothing here.
    if (&element == m_switchShelfList.get())
        toggleBookShelforBookList(element._curStatus() != 0 ? kDisplayList : kDisplayShelf);
}
