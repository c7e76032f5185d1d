// The full-text search screen: the reader types a text, the kit searches
// the book one portion at a time on a serial queue, and the hits are listed
// as they come with their chapter, page and excerpt. After each hundred
// hits the chain of steps waits until the reader asks for more; a tap on a
// hit moves the book there.
//
// Threads: the screen lives on the main thread; each step runs on the
// search queue's thread, where the kit's search, the appending of the hits
// and the decision to queue the next step happen. The result list, the
// search parameters and the flags are shared between the two under one
// lock; the table reads a copy taken on the main thread at each reload.
#pragma once

#include "Classes/BookViewer/SearchTextDelegate.h"
#include "Classes/BookViewer/SearchingOperation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SearchViewController : public pf::CViewController,
                             public pf::ITableViewDataSource,
                             public pf::ITableViewDelegate,
                             public pf::ISearchBarDelegate,
                             public SearchOperationDelegate {
public:
    // The tablet's popover content.
    static constexpr double kPopoverWidth = 270;
    static constexpr double kPopoverHeight = 345;
    // Hits a page of results holds before the chain waits for "more".
    static constexpr int64_t kResultsPerPage = 100;
    // The longest text searched, in UTF-16 units.
    static constexpr size_t kLongestSearch = 80;
    static constexpr double kStatusRowHeight = 100;
    // The excerpt's measuring width and height limit.
    static constexpr double kExcerptWidth = 290;
    static constexpr double kExcerptHeightLimit = 20000;
    static constexpr const char* kResultCellIdentifier = "SearchResultCell";
    static constexpr const char16_t* kOrientationNotification = u"READINGVIEWORIENTATIONCHANGNOTIFICATION";
    // Delay of the phone's notice after its back button.
    static constexpr double kBackToReadDelay = 0.5;
    // The usage event's labels: started from the search button, from a
    // selection.
    static constexpr int kFromSearchButton = 0;
    static constexpr int kFromSelection = 1;
    // The usage event of a search in a book of the type (none for others).
    static void recordSearchEvent(int32_t docType, int label);

    SearchViewController();
    ~SearchViewController() override;
    static std::shared_ptr<SearchViewController> init();

    std::weak_ptr<SearchTextDelegate> delegate;
    int32_t docType = -1;

    // ---- set-up and searches ----
    void initSearchView();
    void selectionSearchClicked(const std::u16string& text);
    void searchTextWithStr(const std::u16string& text);
    // Stops the chain and waits for a running step (never from the search
    // queue's own thread, where it only cancels), then clears the results.
    void stopSearching();
    void pauseSearching();
    void doNewSearching();
    void doSearching();
    void doSearchingMore();
    bool searchDocument();
    bool searchDocumentOperation(const pf::CValue& params, uint64_t generation);
    void initSearchingPara();
    void done(SearchingOperation& operation) override;
    void backToPrevious();
    void backToRead();
    void hideBackgroundView();

    // ---- the search bar ----
    bool ShouldBeginEditing(pf::CSearchBar&) override { return true; }
    void SearchButtonClicked(pf::CSearchBar& bar) override;
    void CancelButtonClicked(pf::CSearchBar& bar) override;
    void TextDidChange(pf::CSearchBar& bar, const std::u16string& text) override;

    // ---- the table ----
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidScroll(pf::CScrollView&) override;

    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;

    // ---- state (any thread: each read takes the lock) ----
    std::u16string searchStr() const;
    pf::CValue searchParam() const;
    size_t resultCount() const;
    std::vector<pf::CValue> searchResults() const;
    bool bNeedReloadTable() const;
    bool bContinueSearch() const;
    bool bHasSearched() const;
    bool bIsSearching() const;
    bool bHasMore() const;
    // Waits until no step is queued or running (tests, benches).
    void waitForSteps();

    // ---- texts (the main thread) ----
    // The text searched: the first 80 UTF-16 units, a surrogate pair kept
    // whole.
    static std::u16string CutSearchText(const std::u16string& text);
    // A hit's page text; empty when it has neither "page" nor "percent".
    static std::u16string PageText(const pf::CValue& hit, int32_t docType);
    static std::u16string PositionText(const pf::CValue& hit);
    // The status row's text for the count of results.
    static std::u16string StatusText(size_t count, bool hasMore);

    pf::CSearchBar* searchBar() const { return m_searchBar.get(); }
    pf::CTableView* tableView() const { return m_tableView.get(); }
    pf::CImageView* backgroundImageView() const { return m_backgroundImageView.get(); }
    // The rows the table shows, as taken at its last reload.
    size_t shownResultCount() const { return m_shown.size(); }

protected:
    void LoadView() override;

private:
    void ReloadTable();
    void DismissScreen();
    // A reload of the table on the main thread, not waited for.
    void QueueReload();
    void InitForTablet(pf::CView& view);
    void InitForPhone(pf::CView& view);
    // Empties the parameters when they hold anything and sets "mincount" 1;
    // the text becomes "title" and searchStr. Under the lock.
    void ResetParamsLocked(const std::u16string& text, bool newList);
    void CancelQueue(bool wait);
    std::shared_ptr<SearchTextDelegate> Delegate() const { return delegate.lock(); }

    mutable std::mutex m_lock;
    std::u16string m_searchStr;
    pf::CValue m_searchParam;
    std::vector<pf::CValue> m_searchResults;
    size_t m_nResultCount = 0;
    bool m_bNeedReloadTable = false;
    bool m_bContinueSearch = false;
    bool m_bHasSearched = false;
    bool m_bIsSearching = false;
    bool m_bHasMore = false;
    // Counts new searches: a step of an older one neither appends nor
    // chains.
    uint64_t m_generation = 0;
    std::unique_ptr<pf::COperationQueue> m_searchQueue;

    // Main thread: what the table shows, and the excerpt heights measured.
    std::vector<pf::CValue> m_shown;
    bool m_shownHasSearched = false;
    bool m_shownIsSearching = false;
    bool m_shownHasMore = false;
    std::vector<double> m_heights;
    int m_orientation = 0;

    std::shared_ptr<pf::CSearchBar> m_searchBar;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CImageView> m_backgroundImageView;
};
