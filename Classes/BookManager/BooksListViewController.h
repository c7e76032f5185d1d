// The list: the books of the current group as table rows under a search
// row. Section 0 is the search row (the library screen's search field and
// switches, or the clear button of the recent-books group); section 1 has a
// row per book with its cover, title, author, publisher, reading badge and
// download display. Every decision about opening, selecting, deleting and
// sorting is the library screen's; the list keeps no library data itself.
#pragma once

#include "Classes/BookManager/BookListSearchCell.h"
#include "Classes/BookManager/BookListViewCell.h"
#include "Classes/BookManager/BookMgrContentBaseViewController.h"
#include "Classes/BookManager/BookShelfBookBody.h"
#include "Classes/BookManager/BookShelfViewController.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <optional>
#include <string>

// What the list asks of the library screen beyond what the shelf asks.
class BooksListLibraryScreen : public BookShelfLibraryScreen {
public:
    virtual std::u16string getDisplayTitle(const BookInfo& book) = 0;
    virtual void deleteBookSelection() = 0;
    // The id of the group shown (curBookGroupInfo), none without one.
    virtual std::optional<int32_t> currentGroupID() = 0;
    // The last path of the selection (arrBooksOperation), none when empty.
    virtual std::optional<std::u16string> lastSelectedPath() = 0;
    virtual std::weak_ptr<pf::ISearchBarDelegate> searchBarDelegate() = 0;
    virtual void didSelectSortingType(int index) = 0;
    virtual void toggleBookShelforBookList(int displayType) = 0;
};

class BooksListViewController : public BookMgrContentBaseViewController,
                                public BookShelfOpenBookDelegate,
                                public BookListViewCellDelegate,
                                public pf::ITableViewDataSource,
                                public pf::ITableViewDelegate {
public:
    // The row animation the library screen reloads with: none.
    static constexpr int kRowAnimationNone = 5;
    static constexpr int kSearchFieldTag = 4001;
    static constexpr const char16_t* kCommandNotification = u"BookMgrCommandNotification";
    static constexpr const char16_t* kRecentTimeSpanKey = u"RecentTimeSpan";
    // Groups at least this long are scrolled by scrollToBottom and
    // scrollToPosition.
    static constexpr int kTabletScrollMinimum = 8;
    static constexpr int kPhoneScrollMinimum = 4;

    BooksListViewController() { setEDisplayType(kDisplayList); }
    ~BooksListViewController() override;

    // Not kept alive by the list. Without one the list asks the library
    // screen it was given (bookManger).
    void setLibraryScreen(BooksListLibraryScreen* screen) { m_library = screen; }
    BooksListLibraryScreen* libraryScreen();

    bool bEdit = false;
    int nLastDeleteRow = 0;

    // ---- what the library screen calls ----
    virtual void reloadSection(int section, int rowAnimation);
    virtual void reloadData();
    virtual void setEditing(bool editing, bool animated);
    bool isEditing() const { return bEdit; }
    void reDrawPages(const void*) override;
    void cleanPages() override { ++m_cleaned; }
    void setScrollToTopWhenTap(bool on) override;
    void scrollToBottom() override;
    void scrollToPosition(int row) override;
    void isRecentBooksGroup(bool recent) override;
    void cleanRecentBooks();
    float getReadingProcess(const BookInfo& book);
    void handleBookMgrCommandChanges(const pf::CValue& command);
    // Runs the editing look over the visible rows, animated.
    void setEditAnimation();

    // ---- BookShelfOpenBookDelegate, forwarded to the library screen ----
    void OpenBookFromBookShelf(const std::shared_ptr<BookInfo>& book, pf::CView* cover) override;
    void ShowBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView* cover) override;
    void DeleteBookDelegate(const std::shared_ptr<BookInfo>& book) override;
    void AddToOperationArray(const std::shared_ptr<BookInfo>& book) override;
    void RemoveFromOperationArray(const std::shared_ptr<BookInfo>& book) override;
    int getOperationState() override;
    bool InOperationArray(const std::shared_ptr<BookInfo>& book) override;
    bool IsDownloading(const std::shared_ptr<BookInfo>& book) override;
    bool IsCurrentContentView() override;
    std::shared_ptr<BookHistoryInfo> BookHistory(const std::u16string& path) override;

    // ---- BookListViewCellDelegate ----
    void deleteSelectedBookIndex(int row) override;
    void finishedDoAnnimation(int row) override;
    void showBookInfoDetailFromCell(int row, pf::CView* cover) override;
    bool isTheBook(int row, const std::u16string& identifier) override;

    // ---- table ----
    int NumberOfSections(pf::CTableView&) override { return 2; }
    int NumberOfRows(pf::CTableView& table, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    bool WillSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void WillBeginDragging(pf::CScrollView&) override { ResignSearchField(); }

    // ---- parts, for the library screen and tests ----
    pf::CTableView* tableview() const { return m_table.get(); }
    pf::CButton* cleanRecentBooksButton() const { return _cleanRecentBooksButton.get(); }
    pf::CImageView* cleanRecentBooksButtonBackgroundView() const { return _cleanRecentBooksButtonBackgroundView.get(); }
    bool scrollsToTopWhenTapped() const { return m_table ? m_table->scrollsToTop : m_scrollToTop; }
    int reloadCount() const { return m_reloads; }
    int lastReloadedSection() const { return m_lastReloadedSection; }
    // The last row scrollToPosition was asked for.
    int scrolledTo() const { return m_scrolledTo; }
    int cleanCount() const { return m_cleaned; }

    const char* ClassName() const override { return "BooksListViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    bool Tablet() const;
    int BookCount() const;
    std::shared_ptr<BookInfo> BookAt(int row) const;
    std::shared_ptr<pf::CTableViewCell> SearchRow(pf::CTableView& table);
    std::shared_ptr<pf::CTableViewCell> BookRow(pf::CTableView& table, int row);
    // getReadingProcess from the history record already read for the row.
    float ReadingProcess(const BookInfo& book, const BookHistoryInfo* history);
    void PlaceSearchControls(BookListSearchCell& cell);
    void MakeCleanButton();
    void ResignSearchField();
    void DeleteSelection();

    BooksListLibraryScreen* m_library = nullptr;
    std::unique_ptr<BooksListLibraryScreen> m_libraryOfManager;
    std::shared_ptr<pf::CTableView> m_table;
    std::shared_ptr<pf::CButton> _cleanRecentBooksButton;
    std::shared_ptr<pf::CImageView> _cleanRecentBooksButtonBackgroundView;
    pf::CObserverToken m_commandToken;
    int m_reloads = 0;
    int m_lastReloadedSection = -1;
    int m_scrolledTo = -1;
    int m_cleaned = 0;
    bool m_scrollToTop = false;
};
