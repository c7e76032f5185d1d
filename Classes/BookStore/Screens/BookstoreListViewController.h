// The store list, the root of the store container: the built-in library
// store (always the last row), the Shucang site (unless the user deleted
// its row) and the shops the user added, newest first. A row opens a
// login screen (library stores) or the store's tab bar. The list also
// carries out the library-store logins and probes and stores the shops the
// add-shop screens hand it.
//
// At most one login and one probe run at a time; the waiting overlay stays
// up until each has ended in a shop, a tab bar or an alert. Answers that
// arrive after the store was left are dropped: leaving cancels both.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/OPDSXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/OrviaXMLParseDelegate.h"
#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"
#include "Classes/BookStore/Screens/BookStoreLogingViewControllerDelegate.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Classes/BookStore/Screens/BookStoreVisitViewController.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookStoreOrviaLoginViewController;

class BookstoreListViewController : public pf::CViewController,
                                    public pf::ITableViewDataSource,
                                    public pf::ITableViewDelegate,
                                    public BookStoreLogingViewControllerDelegate,
                                    public addSiteDelegate,
                                    public BookStoreHeaderViewDelegate {
public:
    static constexpr const char16_t* kShowShuCangKey = u"showShuCang";
    static constexpr const char* kOrviaCellIdentifier = "BookStoreOrvia";
    static constexpr const char* kShucangCellIdentifier = "BookStoreShucang";
    static constexpr const char* kShopCellIdentifier = "BookStoreListViewCell";
    // The selection colour of the store lists.
    static pf::CColor SelectionColor() { return pf::MakeColor(214 / 255.0, 197 / 255.0, 188 / 255.0, 1); }
    // The screen's background.
    static pf::CColor BackgroundColor() { return pf::MakeColor(0.9765, 0.9608, 0.949, 1); }

    BookstoreListViewController();
    ~BookstoreListViewController() override;
    static std::shared_ptr<BookstoreListViewController> init()
    {
        return std::make_shared<BookstoreListViewController>();
    }

    // The container, not kept alive.
    void setDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_delegate = delegate; }
    BookStoreNavigationViewControllerBackDelegate* delegate() const { return m_delegate; }
    // The container's navigation controller.
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }
    pf::CNavigationController* navController() const { return m_navController; }

    // Rebuilds the rows' texts: the library store, Shucang, then every
    // stored shop's "Url".
    void loadShop();
    const std::vector<std::u16string>& listData() const { return m_listData; }
    int shopcount() const { return m_shopcount; }
    int selecttype() const { return m_selecttype; }
    bool builtInStore() const { return m_builtInStore; }
    bool bRememberPassword() const { return m_bRememberPassword; }
    bool bLessiOS5() const { return m_bLessiOS5; }
    BookStoreBaseProtocol* visitProtocol() const { return m_visitProtocol.get(); }
    BookStoreBaseProtocol* localshopProtocol() const { return m_localshopProtocol.get(); }
    pf::CTableView* bookstoresTableview() const { return m_bookstoresTableview.get(); }
    BookStoreHeaderView* headerView() const { return m_headerView.get(); }
    // The waiting overlay while one is up.
    pf::CView* baseAlert() const { return m_baseAlert.get(); }
    // The "Url" the latest probe stored its shop under.
    const StoreText& lastStoredUrl() const { return m_lastStoredUrl; }
    // The tab bar made at the last selection.
    const std::shared_ptr<BookStoreVisitViewController>& lastVisit() const { return m_lastVisit; }

    // Texts of the services file: the library-store base (ending in "/"),
    // the guest host and the guest account.
    static std::u16string libraryStoreBase();
    static std::u16string guestHost();
    static std::u16string guestUser();
    static std::u16string guestPassword();
    // The root a probed shop is stored under, from the URL its entry was
    // asked at, by the client's store kind; none for another kind.
    static std::optional<std::u16string> shopRoot(int storeType, std::u16string_view requestUrl);

    // Table.
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForFooter(pf::CTableView&, int section) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override;
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                            const pf::CIndexPath& path) override;

    // Header.
    void leftButtonClicked() override;
    void rightButtonClicked() override;

    // Login screens.
    void orviaLogin(const std::u16string& organization, const std::u16string& userName,
                    const std::u16string& password) override;
    void orviaLogin(const std::u16string& userName, const std::u16string& password) override;
    void guestLogin() override;
    void cancelLogin() override;
    void isRememberPassword(bool remember) override;

    // The add-shop screens.
    void addShop(const std::u16string& url, int type) override;

    void startWaiting();
    void stopWaiting();

    const char* ClassName() const override { return "BookstoreListViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    class CAnswers;
    friend class CAnswers;

    void initHeaderView();
    void openLoginView(const std::shared_ptr<BookStoreOrviaLoginViewController>& login, bool animated);
    void closeLoginViewAnimated(bool animated);
    void pushVisit(int type, const std::u16string& title, bool animated);
    void signIn(const std::u16string& host, const std::u16string& user, const std::u16string& base64Password,
                bool deviceInfo);
    void showAlert(std::u16string_view titleKey, const std::u16string& message);
    int firstShopWithHost() const;
    // A client whose callbacks may still be running is let go on the next turn.
    static void Retire(std::shared_ptr<BookStoreBaseProtocol>& client);

    // Answers of the running clients.
    void loginAnswered(pf::CHttpRequest& request);
    void probeAnswered(pf::CHttpRequest& request);
    void requestFailed(const std::u16string& description);
    void LogingView(const StoreText& token);
    void loginFailed();
    void shopEntryParsed(const ShopInformation& shop);
    void shopEntryFailed(const StoreText& message);
    void storeShop(const ShopInformation& shop, std::string logo);

    BookStoreNavigationViewControllerBackDelegate* m_delegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
    std::vector<std::u16string> m_listData;
    int m_shopcount = 2;
    int m_selecttype = 0;
    bool m_builtInStore = false;
    bool m_bRememberPassword = false;
    bool m_bLessiOS5 = false;
    // Set while a probe's answer is read: whether the parser reported.
    bool m_probeReported = false;
    std::shared_ptr<CAnswers> m_answers;
    std::shared_ptr<BookStoreBaseProtocol> m_visitProtocol;
    std::shared_ptr<BookStoreBaseProtocol> m_localshopProtocol;
    pf::ViewPtr m_baseAlert;
    std::shared_ptr<pf::CTableView> m_bookstoresTableview;
    std::shared_ptr<BookStoreHeaderView> m_headerView;
    std::shared_ptr<BookStoreVisitViewController> m_lastVisit;
    StoreText m_lastStoredUrl;
};
