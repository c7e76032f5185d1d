// A level of an OPDS catalogue below its root: the entries of one feed,
// shown as rows until the feed turns out to hold books and as book cells
// from then on, read page by page along the feed's next links as far as its
// OpenSearch page count goes.
#pragma once

#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"
#include "Classes/BookStore/Screens/FeedListParseRelay.h"

#include <memory>
#include <string>

class BookStoreOPDSBookListViewController : public BookStoreCustomBookMangerViewController, public FeedListParseTarget {
public:
    static std::shared_ptr<BookStoreOPDSBookListViewController> initWithTitle(const std::u16string& title);

    const char* getClass() const override { return "opds"; }

    // Only while nothing is listed (or the last request failed): the page
    // at strUrl.
    void ViewDidAppear(bool animated) override;
    // The next page; after a failure the same one again.
    void loadTask() override;
    // A navigation entry opens its feed one level down; the rest as the base.
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // One catalogue level back.
    void leftButtonClicked() override;

    uint32_t feedEvents() const override { return kEntry | kBooks | kPages | kNext | kFailed | kEnd; }
    void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item) override;
    void feedIsBookList() override;
    void feedTotalPages(int64_t pages) override;
    void feedNextRequest(const StoreText& url) override;
    void feedFailed() override { XMLParseBookListFailed(); }
    void feedEnd() override;

    const char* ClassName() const override { return "BookStoreOPDSBookListViewController"; }

protected:
    void LoadView() override;
    void listAnswered(pf::CHttpRequest& request) override;

private:
    void requestPage();

    // A get-more asked for a next page that has not come yet.
    bool m_pagePulled = false;
    OPDSFeedParseRelay m_parseRelay{*this};
};
