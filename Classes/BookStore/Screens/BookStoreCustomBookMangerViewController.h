// The base of the feed screens (OPDS catalogue levels, the Shucang lists,
// the feed searches) over the store list base: the two ways a feed is laid
// out (one row per entry, or books in book cells once the feed turns out to
// hold books), the page counters, each book's downloaded state kept in step
// with the library, and the Shucang login exchange with its Basic value.
//
// A feed pages by the links its pages carry. A page without a next link
// ends the list, and a link this list has already read is not read again,
// so feeds whose pages link in a circle end as well. Main thread only.
#pragma once

#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"
#include "Classes/BookStore/Screens/BookStoreLogingViewControllerDelegate.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class CustomStoreBookListBody;

class BookStoreCustomBookMangerViewController : public BookStoreBookMangerViewController,
                                                public BookStoreLogingViewControllerDelegate {
public:
    static constexpr double kEntryRowHeight = 60;
    static constexpr double kPhoneBookRowHeight = 128;
    static constexpr double kTabletBookRowHeight = 150;
    // The tags of the book bodies in a book-mode cell: a phone's one body,
    // a tablet's two in portrait and in landscape.
    static constexpr int kBodyTag = 11;
    static constexpr int kRightBodyTag = 12;
    static constexpr int kLandscapeBodyTag = 21;
    static constexpr int kLandscapeRightBodyTag = 22;
    static constexpr const char* kPhoneBookCellIdentifier = "MyIdentifierPortrait";

    // The Shucang login state of the process: NO at start.
    static bool getLoginState();
    static void setLoginState(bool loggedIn);

    // The header's title, entry mode, both page counters 1.
    void initWithTitle(const std::u16string& title);
    // The kind of screen: it chooses the book body ("opds" or "shucang");
    // none here.
    virtual const char* getClass() const { return nullptr; }

    // The feed the screen shows.
    const std::u16string& strUrl() const { return m_strUrl; }
    void setStrUrl(std::u16string url) { m_strUrl = std::move(url); }
    // The next page's link as the last page gave it; empty when that page
    // had none.
    const std::u16string& strNextRequest() const { return m_strNextRequest; }
    void setStrNextRequest(std::u16string url) { m_strNextRequest = std::move(url); }
    bool isBookList() const { return m_isBookList; }
    void setIsBookList(bool books) { m_isBookList = books; }
    int32_t currentPageNo() const { return m_currentPageNo; }
    void setCurrentPageNo(int32_t page) { m_currentPageNo = page; }
    int32_t pageNoCount() const { return m_pageNoCount; }
    void setPageNoCount(int32_t count) { m_pageNoCount = count; }
    // The client of a running login exchange; null otherwise.
    BookStoreShucangProtocol* visitProtocol() const { return m_visitProtocol.get(); }
    bool bRememberPassword() const { return m_bRememberPassword; }

    // The entry of the list at an index, or null.
    std::shared_ptr<CustomStoreItemInformation> itemAt(size_t index) const;

    void reloadtabData() override;
    int NumberOfRows(pf::CTableView& table, int section) override;
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // The book-mode cell of a row.
    std::shared_ptr<pf::CTableViewCell> getCustomSingleCell(pf::CTableView& table, int row);
    // An HTML entry opens its page; in book mode on a tablet a row holds
    // two entries, and the bodies' own taps act on theirs, so the row does
    // nothing there.
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // Another page while the counters allow it and the last page gave a
    // link not read yet; the bar hides otherwise.
    bool hasMoreData() override;

    // ---- the Shucang login exchange ----
    void showLogin();
    void cancelLogin() override;
    void isRememberPassword(bool remember) override { m_bRememberPassword = remember; }
    void shuCangLogin(const std::u16string& userName, const std::u16string& password) override;
    // The exchange's reply and failure when one runs; the list's otherwise.
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    // "finishDownLoadBook" and "deleteBook": the first entry of the book
    // follows the library, in book mode.
    void finishDownloadFile(const pf::CNotification& notification) override;
    void deleteBook(const pf::CNotification& notification) override;

    // Whether an entry's link may be followed: the feed readers leave out
    // links that are no http or https ones, and such an entry opens nothing.
    static bool entryOpens(const CustomStoreItemInformation& item);
    // Whether an entry links to a fixed page of the Shucang site (its
    // configured host or its "www" one; query and fragment aside): a link
    // to the same path on another host is no such page.
    static bool isShucangPage(const StoreText& url, std::u16string_view path);
    // The store's tab bar shows the tab (the screen's navigation
    // controller is the tab).
    void switchToTab(int index);

    // An HTML entry's page, pushed on the navigation controller.
    static void openHtmlEntry(pf::CNavigationController& nav, const CustomStoreItemInformation& item,
                              BookStoreNavigationViewControllerBackDelegate* navDelegate);

    const char* ClassName() const override { return "BookStoreCustomBookMangerViewController"; }

protected:
    // The controller that shows the login screen (this screen unless a
    // subclass has the container show it).
    virtual pf::CViewController* loginPresenter() { return this; }
    // Closes the login screen when it is up.
    void closeLogin();
    // Drops the client of a running login exchange.
    void dropLoginClient();
    // Whether a reply or failure is the login exchange's.
    bool isLoginReply(const NetConnection* connection, const pf::CHttpRequest* request) const;
    // A navigation entry opens a feed screen of the same store one level
    // down on the screen's own navigation controller; false for another
    // entry (nothing done).
    template <class Feed>
    bool pushFeedOf(const CustomStoreItemInformation* item)
    {
        if (!item || item->itemtype != 2)
            return false;
        pf::CNavigationController* nav = NavigationController();
        if (!nav || !entryOpens(*item))
            return true;
        auto feed = Feed::initWithTitle(item->strTitle.value_or(u""));
        feed->setStrUrl(item->strUrl.value_or(u""));
        feed->setNavController(navController());
        feed->setNavDelegate(navDelegate());
        nav->Push(feed, true);
        return true;
    }
    // A reply of the list, or a page count: the login exchange takes
    // replies first.
    virtual void listAnswered(pf::CHttpRequest& request);
    // A failure of the list's own request.
    virtual void listFailed(NetConnection& connection, const pf::CHttpError& error);
    // Ends a running get-more (the bar's animation stops).
    void endPendingLoadMore();
    // A book entry of a page: its downloaded state from the library.
    void takeLibraryState(CustomStoreItemInformation& item);
    // The page at the address is about to be read: it counts as read, and
    // the next link is the one this page gives, if any.
    void beginPage(const std::u16string& url);
    // Whether the list has already read a page at the address.
    bool pageRead(const std::u16string& url) const { return m_readPages.count(url) > 0; }
    // The address the next get-more would ask: the stored next link when
    // it is one this list has not read, else empty.
    std::u16string nextUnreadPage() const;

private:
    std::shared_ptr<CustomStoreBookListBody> makeBody(const pf::CRect& frame) const;
    void setUpBody(CustomStoreBookListBody& body, size_t index, bool odd, bool phone);
    void markEntry(const pf::CNotification& notification, bool exists);

    std::shared_ptr<BookStoreShucangProtocol> m_visitProtocol;
    std::u16string m_strUrl;
    std::u16string m_strNextRequest;
    bool m_isBookList = false;
    // Screens made with initWithTitle start at 1; the others are not paged.
    int32_t m_currentPageNo = 0;
    int32_t m_pageNoCount = 0;
    bool m_bRememberPassword = false;
    std::set<std::u16string> m_readPages;
};
