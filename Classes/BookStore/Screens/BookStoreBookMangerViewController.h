// The base of every store screen that lists books. It holds the list (a
// BookStoreBookListViewController), drives its table, hands each list
// answer of the client to the client's parser, pages with the get-more bar,
// shows the waiting overlay while a request runs, a prompt in place of the
// table when one fails or brings nothing, and short toasts; it looks store
// books up in the library.
//
// A subclass sends the requests (loadTask and ViewDidAppear), makes the
// client and answers its parser: each record it adds to arrayBooks, and it
// forwards the list's count, end and failure to XMLParseTotalCount,
// XMLParseXmlEnd and XMLParseBookListFailed. The base never sends a store
// request itself. Main thread only.
#pragma once

#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Records/StoreText.h"
#include "Classes/BookStore/Screens/BookStoreBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Classes/BookStore/Screens/ErrorView.h"
#include "Classes/BookStore/Screens/RefreshBar.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class BookStoreBookMangerViewController : public pf::CViewController,
                                          public pf::ITableViewDataSource,
                                          public pf::ITableViewDelegate,
                                          public RequestSessionDelegate,
                                          public RefreshBarDelegate,
                                          public BookStoreHeaderViewDelegate {
public:
    static constexpr const char16_t* kFinishDownLoadBookNotification = u"finishDownLoadBook";
    static constexpr const char16_t* kDeleteBookNotification = u"deleteBook";
    // currentOrientation's two values (tablet subclasses use them as the
    // reuse identifiers of their cells).
    static constexpr const char* kPortrait = "PORTATI";
    static constexpr const char* kLandscape = "LANDSPACE";
    // The toast: its tag, how long it stays, how long it takes to go.
    static constexpr int kToastTag = 104;
    static constexpr double kToastSeconds = 1.0;
    static constexpr double kToastFadeSeconds = 0.3;
    static constexpr const char* kDefaultCellIdentifier = "Cell";

    // Observes the rotation, finished-download and deleted-book notifications.
    BookStoreBookMangerViewController();
    ~BookStoreBookMangerViewController() override;

    // ---- the screen's parts ----
    BookStoreBookListViewController* tableViewController() const { return m_tableViewController.get(); }
    const std::shared_ptr<BookStoreBookListViewController>& tableViewControllerPtr() const
    {
        return m_tableViewController;
    }
    // The navigation controller the screen is shown in (cells push on it).
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }
    // The store container, not kept alive.
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }
    BookStoreHeaderView* headerView() const { return m_headerView.get(); }
    // Texts of the title bar, set before the view loads; the left and right
    // ones fall back to "STRING_BACK" and "STRING_BACKTO_BOOKSHELF".
    void setLeftButtonTitle(std::optional<std::u16string> text) { m_leftButtonTitle = std::move(text); }
    void setCenterTitle(std::optional<std::u16string> text) { m_centerTitle = std::move(text); }
    void setRightButtonTitle(std::optional<std::u16string> text) { m_rightButtonTitle = std::move(text); }
    const std::optional<std::u16string>& leftButtonTitle() const { return m_leftButtonTitle; }
    const std::optional<std::u16string>& centerTitle() const { return m_centerTitle; }
    const std::optional<std::u16string>& rightButtonTitle() const { return m_rightButtonTitle; }
    // Null once dropped (a memory warning); made again when next needed.
    ErrorView* errorView() const { return m_errorView.get(); }
    pf::CView* baseAlert() const { return m_baseAlert.get(); }
    // kPortrait or kLandscape.
    const std::string& currentOrientation() const { return m_currentOrientation; }
    // No answer reported a count since the screen was made or its list
    // dropped, or the last request failed: the next appearance asks again.
    bool visitFailed() const { return m_visitFailed; }
    void setVisitFailed(bool failed) { m_visitFailed = failed; }
    // A memory warning arrived since the screen last appeared.
    bool ReceiveMemoryWarn() const { return m_receiveMemoryWarn; }

    // ---- what subclasses override ----
    // Asks for the next page (the same page again after a failure).
    virtual void loadTask() {}
    // Shows the overlay and hides the prompt when a request is due
    // (visitFailed), else reloads the table; a subclass then asks.
    void ViewDidAppear(bool animated) override;
    // "finishDownLoadBook" and "deleteBook"; the object is the book's identifier.
    virtual void finishDownloadFile(const pf::CNotification& /*notification*/) {}
    virtual void deleteBook(const pf::CNotification& /*notification*/) {}
    // After a rotation: tablets take the new orientation; the table reloads.
    virtual void reloadtabData();
    // One row per record, a default cell with the record's title.
    int NumberOfRows(pf::CTableView& table, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    // ---- the list answer's parser events, forwarded by the subclass ----
    // The store's count for the whole list (none counts as 0).
    virtual void XMLParseTotalCount(const StoreNumber& count);
    virtual void XMLParseXmlEnd();
    virtual void XMLParseBookListFailed();

    // ---- the connection ----
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    // The list answer: to the list client's parser.
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    // ---- services ----
    void startWaiting();
    void stopWaiting();
    // Texts are localised by the caller.
    void showNoBooksPrompt(const std::u16string& mainTitle, const std::u16string& detailTitle);
    void hidePrompt();
    // One toast at a time, in the middle of the screen's view.
    void presentSheetAtMid(const std::u16string& text);
    void presentSheet(const std::u16string& text, double y);
    // Reloads the table; while an answer is being read, once it has been
    // (an answer of many records reloads once, not once a record).
    void reloadListData();
    // Whether the library has a downloaded file recorded for the store
    // identifier ("/" read as "_"); its path goes to *path when it has. The
    // store rows ask it too.
    static bool isBookExist(const StoreText& identifier, std::u16string* path);
    // The path, or "".
    static std::u16string getPathByIdentifier(const StoreText& identifier);

    // ---- the get-more bar ----
    void beginDataSourceLoading(RefreshBar& bar) override;
    bool hasMoreData() override;
    bool isDataSourceLoading() override;
    void endDataSourceLoading(RefreshBar& bar) override;
    void callbackToloadData();
    void DidScroll(pf::CScrollView& scrollView) override;
    void DidEndDragging(pf::CScrollView& scrollView, bool decelerate) override;

    // ---- the title bar ----
    void leftButtonClicked() override;
    void rightButtonClicked() override;

    // ---- memory ----
    // A hidden screen drops its list; every screen lets go of a hidden
    // overlay and prompt.
    virtual void didReceiveMemoryWarning();
    virtual void viewDidUnload();

    const char* ClassName() const override { return "BookStoreBookMangerViewController"; }

protected:
    void LoadView() override;
    virtual void initViews();
    virtual void initPrompt();
    // Whether the screen is the one its navigation controller shows.
    bool isVisibleScreen() const;

private:
    void dropList();
    void performDismiss();
    void queueStopWaiting();

    std::shared_ptr<BookStoreBookListViewController> m_tableViewController;
    pf::CNavigationController* m_navController = nullptr;
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    std::shared_ptr<BookStoreHeaderView> m_headerView;
    std::optional<std::u16string> m_leftButtonTitle, m_centerTitle, m_rightButtonTitle;
    std::shared_ptr<ErrorView> m_errorView;
    pf::ViewPtr m_baseAlert;
    std::string m_currentOrientation = kPortrait;
    bool m_visitFailed = true;
    bool m_receiveMemoryWarn = false;
    bool m_readingAnswer = false;
    bool m_reloadWanted = false;
    pf::CObserverToken m_directionChange, m_directionChangeByBookMgr, m_finishDownload, m_deleteBook;
};
