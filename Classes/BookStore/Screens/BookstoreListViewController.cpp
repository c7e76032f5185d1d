/*
 * Shows the list of stores, opens the tapped one, signs in to library stores and probes the
 * addresses a user adds. m_listData holds the built-in stores first and the user's shops after
 * them, and the table shows it in reverse. Two slots carry the network work, m_visitProtocol a
 * login and m_localshopProtocol a probe; CAnswers leads the answers and parser results back to the
 * list. A successful login ends in pushVisit, a successful probe in storeShop, which rebuilds the
 * rows. BookStoreLoadedUserInfo holds the host and credentials between these steps, so it is
 * filled before a login or a visit starts.
 */
#include "Classes/BookStore/Screens/BookstoreListViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Screens/BookStoreAddOnlineShopController.h"
#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/BookStoreListViewCell.h"
#include "Classes/BookStore/Screens/BookStoreOrviaLoginViewController.h"
#include "Classes/BookStore/Screens/StoreWaitingOverlay.h"
#include "Classes/Settings/RoundedView.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Label.h"

#include <algorithm>

namespace {

// The largest logo a shop keeps; a bigger one is stored as no logo.
constexpr size_t kLargestShopLogo = 1024 * 1024;

std::u16string ListLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

// The list's side of its clients and their parsers. One receiver per
// interface: the interfaces number their callbacks each their own way.
class BookstoreListViewController::CAnswers final : public RequestSessionDelegate {
public:
    // The nested receivers keep a reference to this object, so it must stay at one address for its
    // whole life and is not to be copied or moved.
    explicit CAnswers(BookstoreListViewController& list) : m_list(list), orvia(*this), cloud(*this), opds(*this) {}

    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    // Answers go to the client whose request they answer: a login and a
    // probe may run at once, and a client let go answers nothing.
    void downloadDidFinish(pf::CHttpRequest& request) override
    {
        if (Sent(m_list.m_localshopProtocol, &request))
            m_list.probeAnswered(request);
        else if (Sent(m_list.m_visitProtocol, &request))
            m_list.loginAnswered(request);
    }
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override
    {
        // A failure comes with its connection and no request, so it is matched by connection. One
        // that belongs to neither current client is dropped without an alert.
        const auto owns = [&](const std::shared_ptr<BookStoreBaseProtocol>& client) {
            return client && client->netSession() == &connection;
        };
        if (owns(m_list.m_localshopProtocol) || owns(m_list.m_visitProtocol))
            m_list.requestFailed(pf::FromUTF8(error.description));
    }
    // Compares request objects by address, not by URL, so an older request to the same URL is not
    // mistaken for the current one. False for an empty slot and for a client without a session.
    static bool Sent(const std::shared_ptr<BookStoreBaseProtocol>& client, const pf::CHttpRequest* request)
    {
        return client && client->netSession() && client->netSession()->request().get() == request;
    }

    // A parser's shop entry and its failure, whatever the store; the
    // library store's parser adds the sign-in's answers.
    template <typename Delegate>
    class CShopEntry : public Delegate {
    public:
        explicit CShopEntry(CAnswers& a) : m_a(a) {}
        // Names the callbacks handled here; a class that handles more adds their bits, as COrvia
        // does for the sign-in.
        uint32_t answeredCallbacks() const override
        {
            return Delegate::kDidParseShopEntry | Delegate::kParseShopEntryFailed;
        }
        // probeAnswered counts on this or the failure arriving before parseShopEntry returns. The
        // shop must not be null, as it is dereferenced here.
        void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& shop) override
        {
            m_a.m_list.shopEntryParsed(*shop);
        }
        void parseShopEntryFailed(XMLParseElement&, const StoreText& message) override
        {
            m_a.m_list.shopEntryFailed(message);
        }

    protected:
        CAnswers& m_a;
    };
    class COrvia final : public CShopEntry<OrviaXMLParseDelegate> {
    public:
        using CShopEntry::CShopEntry;
        uint32_t answeredCallbacks() const override
        {
            return CShopEntry::answeredCallbacks() | kDidLogin | kLonginFailed;
        }
        void didLogin(XMLParseElement&, const StoreText& token) override { m_a.m_list.LogingView(token); }
        void longinFailed(XMLParseElement&, const StoreText&) override { m_a.m_list.loginFailed(); }
    };
    using CCloud = CShopEntry<CloudXMLParseDelegate>;
    using COPDS = CShopEntry<OPDSXMLParseDelegate>;

    // Makes this the receiver of the client and of its parser.
    void Attach(BookStoreBaseProtocol& client)
    {
        // The client's network answers come to this object, while its parser reports to the nested
        // receiver that fits the client's concrete type. Both must be set before a request starts,
        // or its answer would have no receiver.
        client.setDelegate(this);
        if (auto* p = dynamic_cast<BookStoreOrviaProtocol*>(&client))
            p->orviaParse().setDelegate(&orvia);
        else if (auto* c = dynamic_cast<BookStoreCloudProtocol*>(&client))
            c->cloudParse().setDelegate(&cloud);
        else if (auto* o = dynamic_cast<BookStoreOPDSProtocol*>(&client))
            o->opdsParse().setDelegate(&opds);
    }

private:
    BookstoreListViewController& m_list;

public:
    COrvia orvia;
    CCloud cloud;
    COPDS opds;
};

// The receivers only store the reference they are given, so handing out the list while it is still
// being constructed reads none of its members.
BookstoreListViewController::BookstoreListViewController() : m_answers(std::make_shared<CAnswers>(*this))
{
    m_bLessiOS5 = pf::CurrentDevice().systemVersion < "5.0";
}

BookstoreListViewController::~BookstoreListViewController()
{
    // The clients go before the receivers they point at.
    m_visitProtocol.reset();
    m_localshopProtocol.reset();
}

// The result always ends in "/", so orviaLogin can append the organization directly. A setting of
// "host" gives "host/", and an empty one gives "/".
std::u16string BookstoreListViewController::libraryStoreBase()
{
    std::u16string base = ORServices::value(ORServices::kLibraryStoreHost);
    if (base.empty() || base.back() != u'/')
        base += u'/';
    return base;
}

std::u16string BookstoreListViewController::guestHost() { return ORServices::value(ORServices::kGuestHost); }
std::u16string BookstoreListViewController::guestUser() { return ORServices::value(ORServices::kGuestUser); }
std::u16string BookstoreListViewController::guestPassword() { return ORServices::value(ORServices::kGuestPassword); }

// Works out the base address that the shop entry parser is given for a probed URL. An unknown
// store type gives no value, on which probeAnswered ends the wait without parsing.
std::optional<std::u16string> BookstoreListViewController::shopRoot(int storeType, std::u16string_view url)
{
    switch (storeType) {
    case kBookStoreTypeOPDS:
        return std::u16string(url);
    case kBookStoreTypeCloud:
        return BookStoreCloudProtocol::shopEntryBase(url);
    case kBookStoreTypeOrvia: {
        // The script's own "/": a query may hold further ones.
        const size_t script = url.find(u"/" + std::u16string(BookStoreOrviaProtocol::kScript));
        // Cuts just behind that slash. With SCRIPT standing for kScript, "h/a/SCRIPT?p=/b/c" gives
        // "h/a/", where a cut at the last slash would have kept part of the query. Without the
        // script in it, the URL goes to shopEntryBase instead.
        if (script != std::u16string_view::npos)
            return std::u16string(url.substr(0, script + 1));
        return BookStoreOrviaProtocol::shopEntryBase(url);
    }
    default:
        return std::nullopt;
    }
}

void BookstoreListViewController::loadShop()
{
    m_listData.clear();
    m_listData.push_back(ListLocalized(u"STRING_BOOKSTORE_ORVIA"));
    // The Shucang row comes back with every rebuild: deleting it only
    // records "showShuCang" NO and takes it out of the rows shown now.
    m_listData.push_back(ListLocalized(u"STRING_BOOKSTORE_SHUCANG"));
    // Counts the built-in entries at the front of m_listData, not the user's shops. Elements below
    // it are built in, and CommitEditingStyle lowers it to 1 when the Shucang row goes.
    m_shopcount = 2;
    // A shop without a URL still gets an entry, an empty one. Leaving it out would shift the later
    // elements away from their stored shops, since stored shop i is expected at element 2 + i
    // here.
    for (int i = 0; i < SettingCustomOnlineShop::getShopCount(); ++i)
        m_listData.push_back(SettingCustomOnlineShop::getShopUrl(i).value_or(u""));
}

void BookstoreListViewController::LoadView()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    auto view = pf::CView::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    view->SetBackgroundColor(BackgroundColor());
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetView(view);
    m_bookstoresTableview = pf::CTableView::Create(
        tablet ? pf::MakeRect(128, 90, 512, 1024) : pf::MakeRect(10, 88, 300, 510.5), pf::ETableViewStyle::kGrouped);
    m_bookstoresTableview->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_bookstoresTableview->SetBackgroundColor(pf::ClearColor());
    m_bookstoresTableview->showsVerticalScrollIndicator = false;
    m_bookstoresTableview->allowsSwipeToDelete = true;
    // shared_from_this needs a shared_ptr that already owns the list, so the view must not be
    // loaded from the constructor.
    const auto self = std::static_pointer_cast<BookstoreListViewController>(shared_from_this());
    m_bookstoresTableview->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_bookstoresTableview->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    view->AddSubview(m_bookstoresTableview);
}

// Relies on LoadView having made the table. The rows are loaded before ReloadData, because the
// table's questions are answered from m_listData.
void BookstoreListViewController::ViewDidLoad()
{
    loadShop();
    initHeaderView();
    m_bookstoresTableview->ReloadData();
}

void BookstoreListViewController::initHeaderView()
{
    m_headerView =
        BookStoreHeaderView::initWithTitle(ListLocalized(u"STRING_BACK"), ListLocalized(u"STRING_BOOKSTORE_SITELIST"),
                                           ListLocalized(u"STRING_ONLINESHOP_ADD"));
    m_headerView->setDelegate(std::static_pointer_cast<BookstoreListViewController>(shared_from_this()));
    View()->AddSubview(m_headerView);
}

// ---- the table ----

int BookstoreListViewController::NumberOfRows(pf::CTableView&, int) { return int(m_listData.size()); }

// The note under the rows names what a row does.
std::u16string BookstoreListViewController::TitleForFooter(pf::CTableView&, int)
{
    return ListLocalized(u"STRING_BOOKSTORE_SELECTEDITEM");
}

double BookstoreListViewController::HeightForRow(pf::CTableView&, const pf::CIndexPath&)
{
    return pf::CurrentDevice().IsTablet() ? 80 : 60;
}

// The last row is the library store, element 0, and cannot be deleted. CommitEditingStyle checks
// the same limit again before it removes anything.
pf::ETableViewCellEditingStyle BookstoreListViewController::EditingStyleForRow(pf::CTableView&,
                                                                               const pf::CIndexPath& path)
{
    const int count = int(m_listData.size());
    return count >= 2 && path.row != count - 1 ? pf::ETableViewCellEditingStyle::kDelete
                                               : pf::ETableViewCellEditingStyle::kNone;
}

std::shared_ptr<pf::CTableViewCell> BookstoreListViewController::CellForRow(pf::CTableView& table,
                                                                            const pf::CIndexPath& path)
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    const int count = int(m_listData.size());
    const int r = path.row;
    // The table runs backwards through m_listData. With three user shops count is 5: row 0 is
    // element 4 and stored shop 2, row 2 is element 2 and stored shop 0, row 3 is Shucang and row
    // 4 the library store. DidSelectRow and CommitEditingStyle use the same mapping, so the three
    // must change together.
    const int element = count - 1 - r;
    const bool orvia = r == count - 1;
    const bool shucang = !orvia && element < m_shopcount;
    // Each kind reuses only cells of its own kind. That is why the library store's logo and title
    // need setting only on a fresh cell: a reused one already carries them.
    const std::string identifier = orvia     ? kOrviaCellIdentifier
                                   : shucang ? kShucangCellIdentifier
                                             : kShopCellIdentifier;
    auto cell = std::dynamic_pointer_cast<BookStoreListViewCell>(table.DequeueReusableCell(identifier));
    const bool fresh = !cell;
    if (fresh)
        cell = BookStoreListViewCell::initWithStyle(pf::ETableViewCellStyle::kDefault, identifier);
    // Set on every pass, since a reused cell may still have the centred title of a shop without a
    // logo.
    const pf::CRect titleFrame = tablet ? pf::MakeRect(130, 20, 200, 40) : pf::MakeRect(65, 10, 250, 40);
    cell->title().SetFrame(titleFrame);
    if (orvia) {
        if (fresh) {
            cell->logo().SetImage(pf::CImage::Named(tablet ? "OrviaLogo_iPad.png" : "OrviaLogo_iPhone.png"));
            cell->title().SetText(m_listData[0]);
        }
    } else if (shucang) {
        cell->logo().SetImage(pf::CImage::Named(tablet ? "ShucangLogo_iPad.png" : "ShucangLogo_iPhone.png"));
        cell->title().SetText(m_listData[size_t(element)]);
    } else {
        // m_shopcount plays no part here: the user's shops fill the top rows, so row 0 is the last
        // stored shop whether or not the Shucang row is shown.
        const int stored = SettingCustomOnlineShop::getShopCount() - 1 - r;
        const ShopInfo info = SettingCustomOnlineShop::getShopInfo(stored);
        cell->title().SetText(info.title.value_or(u""));
        if (info.image) {
            cell->logo().SetImage(pf::CImage::FromData(info.image->data(), info.image->size()));
        } else {
            // The image is emptied explicitly, or a reused cell would go on showing another shop's
            // logo.
            cell->logo().SetImage(pf::CImage());
            pf::CRect centred = titleFrame;
            // With no logo beside it, the title is centred in the table: at a width of 512 a title
            // 200 wide starts at (512 - 200) / 2 = 156, at a width of 300 one 250 wide starts at
            // 25.
            centred.origin.x = float((double(table.Bounds().size.width) - titleFrame.size.width) / 2);
            cell->title().SetFrame(centred);
        }
    }
    // The selection: rounded on the first and the last row, plain between.
    const bool top = r == 0, bottom = r == count - 1;
    if (top || bottom) {
        auto rounded = std::make_shared<RoundedView>(cell->Bounds(), SelectionColor(), SelectionColor());
        rounded->setBorderWidth(5);
        rounded->setCornerRadius(5);
        // 15 is 9 and 6 combined, for a row that is first and last at once. That happens when the
        // library store is the only row left.
        rounded->setRoundedCorners(top && bottom ? 15 : top ? 9 : 6);
        cell->setSelectedBackgroundView(rounded);
    } else {
        auto plain = pf::CView::Create(cell->Bounds());
        plain->SetBackgroundColor(SelectionColor());
        cell->setSelectedBackgroundView(plain);
    }
    return cell;
}

void BookstoreListViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    table.DeselectRow(path);
    // Cleared on every tap, so that a store which sets no credentials, such as Shucang or an OPDS
    // catalogue, does not open with those of the store visited before.
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setHost(u"");
    login.setUserName(u"");
    login.setUserPwd(u"");
    m_lastVisit = BookStoreVisitViewController::init();
    const int count = int(m_listData.size());
    const int r = path.row;
    const int element = count - 1 - r;
    // An element outside m_listData opens nothing, though the login has been cleared by then. The
    // check also guards the indexing further down.
    if (element < 0 || element >= count)
        return;
    if (element < m_shopcount) {
        if (r == count - 1) {
            auto screen = BookStoreOrviaLoginViewController::init();
            screen->setDelegate(std::static_pointer_cast<BookstoreListViewController>(shared_from_this()));
            screen->setBuiltInStore(true);
            // Remembered for the time after the login screen: LogingView and loginFailed use it to
            // choose between the saved library settings and a stored shop's record.
            m_builtInStore = true;
            openLoginView(screen, true);
        } else {
            pushVisit(kStoreKindShucang, u"", true);
        }
        return;
    }
    const int stored = SettingCustomOnlineShop::getShopCount() - 1 - r;
    const ShopInfo info = SettingCustomOnlineShop::getShopInfo(stored);
    // Must come before firstShopWithHost below, which looks for exactly this host.
    login.setHost(m_listData[size_t(element)]);
    // A shop record without a type becomes -1, matches no case and opens nothing.
    m_selecttype = int(info.type.value_or(-1));
    switch (m_selecttype) {
    case kStoreKindOPDS:
        pushVisit(kStoreKindOPDS, info.title.value_or(u""), m_bLessiOS5);
        break;
    case kStoreKindOrvia: {
        auto screen = BookStoreOrviaLoginViewController::init();
        screen->setDelegate(std::static_pointer_cast<BookstoreListViewController>(shared_from_this()));
        screen->setBuiltInStore(false);
        m_builtInStore = false;
        // Credentials found here are there when the login screen opens. Without a match the user
        // name and password stay empty, as cleared above.
        const int shop = firstShopWithHost();
        if (shop >= 0) {
            login.setUserName(SettingCustomOnlineShop::getShopUser(shop));
            login.setUserPwd(
                SettingOptionsDataOperation::getOriginalPassword(SettingCustomOnlineShop::getShopPwd(shop)));
        }
        screen->setLoginName(info.title.value_or(u""));
        openLoginView(screen, true);
        break;
    }
    case kStoreKindCloud:
        // The stored password is turned back into its original form first. Host and credentials
        // are in place before pushVisit, which builds the store's tabs at once.
        login.setUserName(SettingCustomOnlineShop::getShopUser(stored));
        login.setUserPwd(SettingOptionsDataOperation::getOriginalPassword(SettingCustomOnlineShop::getShopPwd(stored)));
        pushVisit(kStoreKindCloud, info.title.value_or(u""), m_bLessiOS5);
        break;
    default:
        break;
    }
}

void BookstoreListViewController::CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                                                     const pf::CIndexPath& path)
{
    if (style != pf::ETableViewCellEditingStyle::kDelete)
        return;
    const int count = int(m_listData.size());
    const int r = path.row;
    if (r < 0 || r >= count - 1)
        return;
    // With m_shopcount at 2 the Shucang row is the last but one. After its removal m_shopcount is
    // 1 and that row can hold a user's shop, so the position alone would not tell them apart.
    if (m_shopcount == 2 && r == count - 2) {
        pf::CUserDefaults& defaults = ORGloble::userDefaults();
        defaults.Set(kShowShuCangKey, pf::CValue::Boolean(false));
        defaults.Synchronize();
        --m_shopcount;
    } else {
        // With three shops, row 0 deletes stored shop 2 and row 2 deletes stored shop 0. The index
        // is worked out from the shop count as it was before the deletion.
        SettingCustomOnlineShop::deleteShopByIndex(SettingCustomOnlineShop::getShopCount() - r - 1);
    }
    // Removes the element behind the row, so that m_listData matches the store again before the
    // table reloads. With count 5, row 1 erases element 3.
    m_listData.erase(m_listData.begin() + (count - r - 1));
    table.ReloadData();
}

// Finds the stored shop whose URL equals the current login host exactly; a differing trailing
// slash is no match. If several shops share the URL, the one stored first is returned, and if none
// has it, -1.
int BookstoreListViewController::firstShopWithHost() const
{
    const StoreText& host = BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host();
    for (int i = 0; i < SettingCustomOnlineShop::getShopCount(); ++i) {
        if (SettingCustomOnlineShop::getShopUrl(i) == host)
            return i;
    }
    return -1;
}

void BookstoreListViewController::pushVisit(int type, const std::u16string& title, bool animated)
{
    if (!m_lastVisit)
        m_lastVisit = BookStoreVisitViewController::init();
    // Everything is set before addSubView, because that call copies the kind, the links and the
    // title into the tabs it builds. A setter called after it would not reach them.
    m_lastVisit->setShoptype(type);
    m_lastVisit->setNavDelegate(m_delegate);
    m_lastVisit->setNavController(m_navController);
    if (!title.empty())
        m_lastVisit->SetTitle(title);
    m_lastVisit->addSubView();
    // Without a navigation controller the store is built but not shown.
    if (m_navController)
        m_navController->Push(m_lastVisit, animated);
}

// ---- the header ----

void BookstoreListViewController::leftButtonClicked()
{
    // Leaving drops whatever is still asked: its answer would find a store
    // the user has left.
    Retire(m_visitProtocol);
    Retire(m_localshopProtocol);
    stopWaiting();
    if (m_delegate)
        m_delegate->flipsideViewControllerDidFinish();
}

void BookstoreListViewController::rightButtonClicked()
{
    auto add = BookStoreAddOnlineShopController::init();
    add->setAddDelegate(std::static_pointer_cast<BookstoreListViewController>(shared_from_this()));
    add->View()->SetFrame(pf::MakeRect(50, 0, 660, 1024));
    if (m_navController)
        m_navController->Push(add, true);
}

// ---- logins ----

void BookstoreListViewController::openLoginView(const std::shared_ptr<BookStoreOrviaLoginViewController>& login,
                                                bool animated)
{
    // The login screen is presented over the container rather than pushed, so closing it returns
    // to the list. With no navigation controller nothing appears.
    auto wrapper = pf::CNavigationController::Create(login);
    wrapper->SetNavigationBarHidden(true);
    if (pf::CurrentDevice().IsTablet())
        wrapper->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    if (m_navController)
        m_navController->PresentViewController(wrapper, animated);
}

// Does nothing when no screen is presented, so each login path can call it first without checking.
void BookstoreListViewController::closeLoginViewAnimated(bool)
{
    if (m_navController && m_navController->PresentedViewController())
        m_navController->DismissViewController(true);
}

void BookstoreListViewController::cancelLogin() { closeLoginViewAnimated(true); }

// The choice is read as soon as either orviaLogin runs, and again in LogingView, so it has to
// arrive before the login is submitted.
void BookstoreListViewController::isRememberPassword(bool remember) { m_bRememberPassword = remember; }

// Common end of the three login paths. The caller has already filled BookStoreLoadedUserInfo,
// which LogingView and loginFailed read when the answer comes. With deviceInfo the user name goes
// out as it is; otherwise it passes through queryComponent first.
void BookstoreListViewController::signIn(const std::u16string& host, const std::u16string& user,
                                         const std::u16string& base64Password, bool deviceInfo)
{
    auto client = std::make_shared<BookStoreOrviaProtocol>(host);
    client->setUser(deviceInfo ? user : BookStoreBaseProtocol::queryComponent(user));
    client->setPassword(base64Password);
    m_answers->Attach(*client);
    // A login still running is dropped before the new client takes the slot, so that only the
    // latest one can be answered.
    Retire(m_visitProtocol);
    m_visitProtocol = client;
    if (deviceInfo) {
        client->loginWithDeviceInfo();
        startWaiting();
    } else {
        startWaiting();
        client->login();
    }
}

// Login to the built-in library store. The settings are saved before the answer is known, with an
// empty password unless the user asked to have it remembered; loginFailed later blanks a password
// that was refused.
void BookstoreListViewController::orviaLogin(const std::u16string& organization, const std::u16string& userName,
                                             const std::u16string& password)
{
    closeLoginViewAnimated(true);
    SettingOptionsDataOperation().saveOrviaUserSettings(organization, userName,
                                                        m_bRememberPassword ? password : std::u16string());
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    // A base of "h/" and the organization "city" give "h/city". loginFailed depends on this form
    // when it takes the organization back from behind the last slash.
    const std::u16string host = libraryStoreBase() + organization;
    const std::u16string base64 = SettingOptionsDataOperation::getPassword(password);
    login.setHost(host);
    login.setUserName(userName);
    login.setUserPwd(password);
    login.setBase64EnCodePwd(base64);
    signIn(host, userName, base64, true);
}

// Same course as the organization login, but the host is used as configured, without
// libraryStoreBase, and nothing is saved to the settings beforehand.
void BookstoreListViewController::guestLogin()
{
    closeLoginViewAnimated(true);
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    const std::u16string base64 = SettingOptionsDataOperation::getPassword(guestPassword());
    login.setHost(guestHost());
    login.setUserName(guestUser());
    login.setUserPwd(guestPassword());
    login.setBase64EnCodePwd(base64);
    signIn(guestHost(), guestUser(), base64, true);
}

// Login to a library store the user added. The host is not passed in: it is the one DidSelectRow
// put into the login record. If the last shop tapped was of another kind, the screen closes and
// nothing is sent.
void BookstoreListViewController::orviaLogin(const std::u16string& userName, const std::u16string& password)
{
    closeLoginViewAnimated(true);
    if (m_selecttype != kStoreKindOrvia)
        return;
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    const std::u16string base64 = SettingOptionsDataOperation::getPassword(password);
    login.setUserName(userName);
    login.setUserPwd(password);
    login.setBase64EnCodePwd(base64);
    const int shop = firstShopWithHost();
    // The name and, if wanted, the encoded password are stored before the answer. LogingView
    // writes them again on success, and loginFailed empties the password.
    if (shop >= 0) {
        SettingCustomOnlineShop::setShopUser(userName, shop);
        SettingCustomOnlineShop::setShopPwd(m_bRememberPassword ? base64 : std::u16string(), shop);
    }
    signIn(login.host().value_or(u""), userName, base64, false);
}

void BookstoreListViewController::loginAnswered(pf::CHttpRequest& request)
{
    // This copy keeps the client alive through the parsing. The slot is emptied first, so the
    // parser's callbacks already find the login finished.
    std::shared_ptr<BookStoreBaseProtocol> client = m_visitProtocol;
    Retire(m_visitProtocol);
    client->xmlParse()->parseLogin(XMLAnswer(request));
}

// The token is saved before pushVisit, which builds the tabs straight away. A fresh visit
// controller is made for each successful login, so tabs built earlier are not reused.
void BookstoreListViewController::LogingView(const StoreText& token)
{
    SettingCustomOnlineShop::saveToken(token);
    stopWaiting();
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    m_lastVisit = BookStoreVisitViewController::init();
    pushVisit(kStoreKindOrvia, u"", true);
    // The built-in store has no shop record; its settings were saved when the login was submitted.
    if (m_builtInStore) {
        ORStatistics::event(0);
        return;
    }
    const int shop = firstShopWithHost();
    if (shop >= 0) {
        SettingCustomOnlineShop::setShopUser(login.userName(), shop);
        // An empty password replaces the stored one when remembering is off, so a password kept
        // from an earlier login is removed.
        SettingCustomOnlineShop::setShopPwd(m_bRememberPassword ? login.base64EnCodePwd().value_or(u"") : u"", shop);
    }
}

// Keeps the user name and drops the password wherever it was stored: in the library settings for
// the built-in store, otherwise in the shop record with the login host.
void BookstoreListViewController::loginFailed()
{
    stopWaiting();
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    if (m_builtInStore) {
        std::u16string host = login.host().value_or(u"");
        const size_t slash = host.rfind(u'/');
        // "h/city" becomes "city", the form in which orviaLogin saves the organization. A host
        // without a slash is left as it is.
        if (slash != std::u16string::npos) {
            host = host.substr(slash + 1);
            login.setHost(host);
        }
        SettingOptionsDataOperation().saveOrviaUserSettings(host, login.userName(), std::u16string());
        return;
    }
    const int shop = firstShopWithHost();
    if (shop >= 0) {
        SettingCustomOnlineShop::setShopUser(login.userName(), shop);
        SettingCustomOnlineShop::setShopPwd(std::u16string(), shop);
    }
}

// A failure of either client retires both, so no exchange is left running once the shared waiting
// overlay is gone.
void BookstoreListViewController::requestFailed(const std::u16string& description)
{
    Retire(m_visitProtocol);
    Retire(m_localshopProtocol);
    stopWaiting();
    showAlert(u"STRING_BOOKSTORE_NETERROR", description);
}

// ---- probing a shop ----

void BookstoreListViewController::addShop(const std::u16string& url, int type)
{
    startWaiting();
    std::shared_ptr<BookStoreBaseProtocol> client;
    if (type == kStoreKindOPDS)
        client = std::make_shared<BookStoreOPDSProtocol>(url);
    else if (type == kStoreKindCloud)
        client = std::make_shared<BookStoreCloudProtocol>(url);
    else if (type == kStoreKindOrvia)
        client = std::make_shared<BookStoreOrviaProtocol>(url);
    // A type with no client ends the wait and leaves a probe already in the slot untouched.
    if (!client) {
        stopWaiting();
        return;
    }
    Retire(m_localshopProtocol);
    // The slot is filled before the request goes out, because CAnswers recognises an answer only
    // by the client in the slot.
    m_localshopProtocol = client;
    m_answers->Attach(*client);
    if (auto* o = dynamic_cast<BookStoreOPDSProtocol*>(client.get()))
        o->getShopEntry();
    else if (auto* c = dynamic_cast<BookStoreCloudProtocol*>(client.get()))
        c->getShopEntry();
    else if (auto* v = dynamic_cast<BookStoreOrviaProtocol*>(client.get()))
        v->getShopEntry();
}

void BookstoreListViewController::probeAnswered(pf::CHttpRequest& request)
{
    // Held here because the slot is emptied before the client's parser is used. The store type is
    // also still needed for shopRoot.
    std::shared_ptr<BookStoreBaseProtocol> client = m_localshopProtocol;
    Retire(m_localshopProtocol);
    const std::optional<std::u16string> root =
        shopRoot(client->getBookStoreType(), pf::FromUTF8(request.OriginalUrl()));
    if (!root) {
        stopWaiting();
        return;
    }
    // Reset right before parsing: shopEntryParsed and shopEntryFailed set it during the call, and
    // the check below reads it straight after.
    m_probeReported = false;
    const XMLAnswer answer(request);
    if (auto* o = dynamic_cast<BookStoreOPDSProtocol*>(client.get()))
        o->opdsParse().parseShopEntry(answer, *root);
    else if (auto* c = dynamic_cast<BookStoreCloudProtocol*>(client.get()))
        c->cloudParse().parseShopEntry(answer, *root);
    else if (auto* v = dynamic_cast<BookStoreOrviaProtocol*>(client.get()))
        v->orviaParse().parseShopEntry(answer, *root);
    // An answer that yields neither a shop nor a failure still ends the wait.
    if (!m_probeReported)
        shopEntryFailed(ListLocalized(u"STRING_BOOKSTORE_XMLERROR"));
}

void BookstoreListViewController::shopEntryParsed(const ShopInformation& shop)
{
    // Set here and not in storeShop, since the logo may arrive long after probeAnswered has made
    // its check. Set later, a good shop would be reported as an XML error.
    m_probeReported = true;
    const std::string image = pf::ToUTF8(shop.image.value_or(u""));
    if (image.empty() || !BookStoreHtmlsViewController::isLoadableAddress(image)) {
        storeShop(shop, std::string());
        return;
    }
    // The logo is read off the main thread; the overlay stays up until the
    // shop is stored. A list that has gone by then stores nothing.
    const std::weak_ptr<BookstoreListViewController> weak =
        std::static_pointer_cast<BookstoreListViewController>(shared_from_this());
    pf::CNetworkActivity::Show();
    // The shop is captured by value: the parser's reference ends with this call, while the fetch
    // goes on in the background.
    pf::DispatchBackground([weak, shop, image] {
        pf::CHttpResponse response = pf::FetchBlocking(image);
        // Whole-number division lets 200 to 299 through; 304 / 100 is 3 and is refused. A body of
        // exactly 1048576 bytes is still kept. An error, another status or a larger body leaves
        // the logo empty, and the shop is stored all the same.
        std::string logo = !response.error && response.status / 100 == 2 && response.body.size() <= kLargestShopLogo
                               ? std::move(response.body)
                               : std::string();
        pf::PostToMain([weak, shop, logo = std::move(logo)] {
            // Called before the check for the list, so the indicator shown above is taken back
            // even if the list has gone.
            pf::CNetworkActivity::Hide();
            if (const auto self = weak.lock())
                self->storeShop(shop, logo);
        });
    });
}

// Writes the probed shop to the stored shops and rebuilds the rows. An OPDS catalogue keeps its
// full URL, gets default texts where its own are missing and takes the bundled picture in place of
// a fetched logo. Name and password start out empty.
void BookstoreListViewController::storeShop(const ShopInformation& shop, std::string logo)
{
    stopWaiting();
    const int type = int(shop.type.value_or(-1));
    StoreText title = shop.title, description = shop.description;
    std::u16string url = shop.url.value_or(u"");
    if (type == kStoreKindOPDS) {
        const std::u16string fallback = ListLocalized(u"STRING_ONLINESHOP_OPDS");
        if (!title || title->empty())
            title = fallback;
        if (!description || description->empty())
            description = fallback;
        logo.clear();
        const std::string path =
            pf::CBundle::Main().PathForResource(pf::CurrentDevice().IsTablet() ? "opds_iPad" : "opds_iPhone", "png");
        if (!path.empty())
            pf::ReadWholeFile(path, kLargestShopLogo, logo);
    } else {
        // Keeps everything up to the last slash: "h/a/b.xml" becomes "h/a/", "h/a/" stays the
        // same, and so does a URL without a slash.
        const size_t slash = url.rfind(u'/');
        if (slash != std::u16string::npos)
            url = url.substr(0, slash + 1);
    }
    SettingCustomOnlineShop::addShop(SettingCustomOnlineShop::makeShop(
        type, url, shop.serverid, u"", u"", title, pf::CData(logo.begin(), logo.end()), description));
    // This is the URL as stored, after any cut, not the one that was probed.
    m_lastStoredUrl = url;
    loadShop();
    if (m_bookstoresTableview) {
        m_bookstoresTableview->ReloadData();
        m_bookstoresTableview->ScrollToRow(pf::CIndexPath{0, int(m_listData.size()) - 1},
                                           pf::ETableViewScrollPosition::kBottom, true);
    }
}

void BookstoreListViewController::shopEntryFailed(const StoreText& message)
{
    m_probeReported = true;
    stopWaiting();
    showAlert(u"STRING_BOOKSTORE_ADD", message.value_or(u""));
}

// ---- waiting and alerts ----

void BookstoreListViewController::startWaiting()
{
    // One overlay serves the login and the probe. A second call while it is up adds nothing, and a
    // single stopWaiting removes it however many calls came before. Before the view is loaded
    // there is nothing to cover.
    if (m_baseAlert || !IsViewLoaded())
        return;
    m_baseAlert = MakeStoreWaitingOverlay(*View());
    View()->AddSubview(m_baseAlert);
}

// May be called with no overlay up, so every path that ends an exchange can call it without
// asking.
void BookstoreListViewController::stopWaiting()
{
    if (!m_baseAlert)
        return;
    m_baseAlert->RemoveFromSuperview();
    m_baseAlert.reset();
}

// The title is a key that is looked up here, but the message is shown as it is, so callers pass
// text already localized.
void BookstoreListViewController::showAlert(std::u16string_view titleKey, const std::u16string& message)
{
    pf::CAlertView::Create(ListLocalized(titleKey), message, {}, ListLocalized(u"BUTTON_OK"), {})->Show();
}

// Empties a client slot and ends what its client was doing; an empty slot is left alone. Once it
// returns, answers of the old client match no slot.
void BookstoreListViewController::Retire(std::shared_ptr<BookStoreBaseProtocol>& client)
{
    if (!client)
        return;
    // The slot is cleared before cancel, so a callback set off by the cancelling finds no client
    // in it.
    std::shared_ptr<BookStoreBaseProtocol> gone = std::move(client);
    client.reset();
    // Its connection may be calling back right now: let it go next turn,
    // a running exchange stopped now.
    if (NetConnection* connection = gone->netSession(); connection && connection->loading())
        connection->cancel();
    // The empty block owns a copy of the client, which therefore lives until the main queue has
    // run it. If it could not be queued, the hold is given up here at once.
    if (!pf::PostToMain([gone] {}))
        gone.reset();
}
