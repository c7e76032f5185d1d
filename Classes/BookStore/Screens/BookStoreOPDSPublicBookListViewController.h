// The root of an OPDS catalogue: the entries of the catalogue's feed, one
// row each with thumbnail, title and summary. An HTML entry opens its page,
// a navigation entry the feed screen of its feed; books are listed but open
// nothing here.
#pragma once

#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"
#include "Classes/BookStore/Screens/FeedListParseRelay.h"

#include <memory>
#include <string>

class BookStoreOPDSPublicBookListViewController : public BookStoreBookMangerViewController, public FeedListParseTarget {
public:
    static constexpr double kRowHeight = 60;
    static constexpr const char* kCellIdentifier = "Cell";

    static std::shared_ptr<BookStoreOPDSPublicBookListViewController> initWithTitle(const std::u16string& title);

    // Asks for the catalogue's feed while nothing has been read.
    void getEntryList();
    // Only while nothing is listed (or the last request failed).
    void ViewDidAppear(bool animated) override;

    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override { return kRowHeight; }
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    uint32_t feedEvents() const override { return kEntry | kFailed | kEnd; }
    void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item) override;
    void feedFailed() override { XMLParseBookListFailed(); }
    void feedEnd() override { XMLParseXmlEnd(); }

    const char* ClassName() const override { return "BookStoreOPDSPublicBookListViewController"; }

protected:
    void LoadView() override;

private:
    OPDSFeedParseRelay m_parseRelay{*this};
};
