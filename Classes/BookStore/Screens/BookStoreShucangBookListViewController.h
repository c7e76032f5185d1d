// A feed of the Shucang site below its public or private list: entries as
// rows until the feed holds books, then book cells. The first page is open
// to everybody; every further page needs the site's login, which a pull
// while logged out asks for before it loads the page.
#pragma once

#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"
#include "Classes/BookStore/Screens/FeedListParseRelay.h"

#include <memory>
#include <string>

class BookStoreShucangBookListViewController : public BookStoreCustomBookMangerViewController,
                                               public FeedListParseTarget {
public:
    static std::shared_ptr<BookStoreShucangBookListViewController> initWithTitle(const std::u16string& title);

    const char* getClass() const override { return "shucang"; }

    // The first page was refused or unreachable: asked again.
    void ViewDidAppear(bool animated) override;
    // Logged out: the login first (which loads the page once it succeeds).
    void loadTask() override;
    bool hasMoreData() override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void leftButtonClicked() override;

    uint32_t feedEvents() const override { return kEntry | kBooks | kNext | kSearch | kCount | kFailed | kEnd; }
    void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item) override;
    void feedIsBookList() override { setIsBookList(true); }
    void feedNextRequest(const StoreText& url) override;
    void feedSearchRequest(const StoreText& url) override;
    void feedTotalCount(const StoreNumber& count) override { XMLParseTotalCount(count); }
    void feedFailed() override { XMLParseBookListFailed(); }
    void feedEnd() override;

    const char* ClassName() const override { return "BookStoreShucangBookListViewController"; }

protected:
    void LoadView() override;
    void listAnswered(pf::CHttpRequest& request) override;
    void listFailed(NetConnection& connection, const pf::CHttpError& error) override;

private:
    void requestPage();

    bool m_asking = false;
    ShucangFeedParseRelay m_parseRelay{*this};
};
