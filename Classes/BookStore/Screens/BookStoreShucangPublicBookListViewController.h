// The Shucang site's public list: the entries of the site's index page,
// one row each. An HTML entry opens its page, a navigation entry the feed
// screen of its feed, and an entry that links to the site's private page
// switches to the "my books" tab. The page's search link becomes the
// template of the Shucang search.
#pragma once

#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"
#include "Classes/BookStore/Screens/FeedListParseRelay.h"

#include <memory>

class BookStoreShucangPublicBookListViewController : public BookStoreCustomBookMangerViewController,
                                                     public FeedListParseTarget {
public:
    static std::shared_ptr<BookStoreShucangPublicBookListViewController> init();

    bool privatePage() const { return m_privatePage; }
    void setPrivatePage(bool page) { m_privatePage = page; }

    // Only while nothing is listed (or the last request failed).
    void ViewDidAppear(bool animated) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    uint32_t feedEvents() const override { return kEntry | kSearch | kCount | kFailed | kEnd; }
    void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item) override;
    void feedSearchRequest(const StoreText& url) override;
    void feedTotalCount(const StoreNumber& count) override { XMLParseTotalCount(count); }
    void feedFailed() override { XMLParseBookListFailed(); }
    void feedEnd() override { XMLParseXmlEnd(); }

    const char* ClassName() const override { return "BookStoreShucangPublicBookListViewController"; }

protected:
    // The header's title by privatePage.
    void initList();
    void LoadView() override;
    void listAnswered(pf::CHttpRequest& request) override;
    // The site's client of the list, or null before the view.
    BookStoreShucangProtocol* listClient() const;

private:
    bool m_privatePage = false;
    ShucangFeedParseRelay m_parseRelay{*this};
};
