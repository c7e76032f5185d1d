// The bookshelf: the books of the current group as covers on wooden
// shelves in a vertically scrolling table, under a tall header holding the
// shelf/list and time/title switches, the search bar and, on the
// recent-books group, the button that empties it. The library screen makes
// one body per displayed book; the shelf places them row by row and hands
// what they report to the library screen.
#pragma once

#include "Classes/BookManager/BookMgrContentBaseViewController.h"
#include "Classes/BookManager/BookShelfBookBody.h"
#include "Classes/BookManager/BookShelfCell.h"
#include "Classes/BookManager/BookShelfTableView.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/View.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What the shelf asks of the library screen: the calls its books forward and
// the controls it places in its header. The library screen gives itself
// with setLibraryScreen.
class BookShelfLibraryScreen {
public:
    virtual ~BookShelfLibraryScreen() = default;
    virtual void openBook(const std::shared_ptr<BookInfo>& book, pf::CView* cover) = 0;
    virtual void showBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView* cover) = 0;
    virtual void deleteBook(const std::shared_ptr<BookInfo>& book) = 0;
    virtual void addBooksToOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    virtual void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    // The command type (eCommandType).
    virtual int getOperationState() = 0;
    virtual bool inOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    virtual bool isDownloading(const std::shared_ptr<BookInfo>& book) = 0;
    // The content view in front (curBookMgrContententViewController).
    virtual const pf::CViewController* curBookMgrContententViewController() const = 0;
    virtual void displayBooksByGroupID(int groupID) = 0;
    // The header's controls, owned by the library screen (null: none).
    virtual pf::ViewPtr searchBar() = 0;
    virtual pf::ViewPtr switchBettweenShelfAndList() = 0;
    virtual pf::ViewPtr switchBettweenTimeAndABC() = 0;
};

// The shelf's book views in display order. A book handed over without its
// view gets one when the view is first asked for (a row of covers coming on
// screen), so a group of thousands of books builds views for the covers
// shown, not for every book; a view made is kept like one handed over.
// Main thread only.
class BookShelfBodyList {
public:
    using Maker = std::function<std::shared_ptr<pf::CView>(const std::shared_ptr<BookInfo>&)>;

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    void clear() { m_slots.clear(); }
    // A view made already (a BookShelfBookBody).
    void push_back(std::shared_ptr<pf::CView> body) { m_slots.push_back({nullptr, std::move(body)}); }
    // A book whose view the maker makes at its first use.
    void pushBook(std::shared_ptr<BookInfo> book) { m_slots.push_back({std::move(book), nullptr}); }
    // Kept for the callers that know the count ahead: the slots need no room
    // made beforehand.
    void reserve(size_t) {}
    void setMaker(Maker maker) { m_maker = std::move(maker); }
    // The view at the index, made now when it waited; null past the end or
    // when the maker made none.
    const std::shared_ptr<pf::CView>& operator[](size_t index) const;
    // Removes the first entry of the book, made or not; false when none is.
    bool eraseBook(const std::shared_ptr<BookInfo>& book);
    // How many views exist (made or handed over).
    size_t madeCount() const;

private:
    struct Slot {
        std::shared_ptr<BookInfo> book; // until its view is made
        std::shared_ptr<pf::CView> view;
    };
    // Deleting a selection takes the books out in their order, from the
    // front: a deque lets each go without moving the rest.
    mutable std::deque<Slot> m_slots;
    Maker m_maker;
};

class BookShelfViewController : public BookMgrContentBaseViewController,
                                public BookShelfOpenBookDelegate,
                                public pf::ITableViewDataSource,
                                public pf::ITableViewDelegate,
                                public BookShelfTableViewTouchDelegate {
public:
    static constexpr const char16_t* kRecentTimeSpanKey = u"RecentTimeSpan";

    BookShelfViewController();

    // The frame the library screen computes for the shelf.
    pf::CRect rcFrame;
    pf::EInterfaceOrientation curInterfaceOrientation = pf::EInterfaceOrientation::kPortrait;
    // The sort type, kept for the library screen; the shelf does not read it.
    int sortType = 0;
    // One book view per displayed book, in order (BookShelfBookBody), each
    // made by makeBookBody when it is first shown or asked for.
    BookShelfBodyList arrForBookBodys;

    // Not kept alive by the shelf. Without one the shelf asks the library
    // screen it was given (bookManger) through what that screen offers.
    void setLibraryScreen(BookShelfLibraryScreen* screen) { m_library = screen; }
    BookShelfLibraryScreen* libraryScreen();

    // A body for the book, answering to this shelf.
    virtual std::shared_ptr<pf::CView> makeBookBody(const std::shared_ptr<BookInfo>& book);
    virtual void reloadData();
    virtual void resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation orientation);
    // The library screen's search bar and switches placed in the header.
    virtual void addSearchBar();
    virtual void addSwitchView();

    void setRcFrame(const pf::CRect& frame);
    void setCurInterfaceOrientation(pf::EInterfaceOrientation orientation) { curInterfaceOrientation = orientation; }
    void isRecentBooksGroup(bool recent) override;
    void cleanRecentBooks();
    void searchBarResignFirstResponder() override;
    void setScrollToTopWhenTap(bool on) override { m_scrollToTop = on; }
    bool scrollsToTopWhenTapped() const { return m_scrollToTop; }
    int reloadCount() const { return m_reloads; }

    // BookShelfOpenBookDelegate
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

    // Table
    int NumberOfRows(pf::CTableView& table, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void WillDisplayCell(pf::CTableView& table, pf::CTableViewCell& cell, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView&, const pf::CIndexPath&) override {}
    void WillBeginDragging(pf::CScrollView&) override { searchBarResignFirstResponder(); }

    // The parts, for the library screen, the rotation and tests.
    BookShelfTableView* shelfTableView() const { return m_shelfTableView.get(); }
    pf::CView* tableHeaderView() const { return m_tableHeaderView.get(); }
    pf::CImageView* headerViewBackgroundView() const { return _headerViewBackgroundView.get(); }
    pf::CImageView* headerViewLeftRim() const { return _headerViewLeftRim.get(); }
    pf::CImageView* headerViewRightRim() const { return _headerViewRightRim.get(); }
    pf::CView* lineView() const { return _lineView.get(); }
    pf::CButton* cleanRecentBooksButton() const { return m_cleanRecentBooksButton.get(); }
    pf::CImageView* cleanRecentBooksButtonBackgroundView() const { return m_cleanBackground.get(); }
    pf::CImageView* leftConnerView() const { return _leftConnerView.get(); }
    pf::CImageView* rightConnerView() const { return _rightConnerView.get(); }
    pf::CImageView* bottomShadow() const { return m_bottomShadow.get(); }

    // The part of the picture inside a rectangle of its pixels.
    static pf::CImage imageFromImage(const pf::CImage& image, const pf::CRect& pixelRect);

    const char* ClassName() const override { return "BookShelfViewController"; }

protected:
    void LoadView() override;

private:
    void MakeHeader(bool tablet);
    void MakeCleanButton(bool tablet);
    BookShelfBookBody* BodyAt(size_t index) const;
    bool StatusBarLandscape() const;

    BookShelfLibraryScreen* m_library = nullptr;
    std::unique_ptr<BookShelfLibraryScreen> m_libraryOfManager;
    std::shared_ptr<BookShelfTableView> m_shelfTableView;
    pf::ViewPtr m_tableHeaderView;
    std::shared_ptr<pf::CImageView> _headerViewBackgroundView, _headerViewLeftRim, _headerViewRightRim;
    pf::ViewPtr _lineView;
    std::shared_ptr<pf::CButton> m_cleanRecentBooksButton;
    std::shared_ptr<pf::CImageView> m_cleanBackground;
    std::shared_ptr<pf::CImageView> _leftConnerView, _rightConnerView, m_bottomShadow;
    int m_reloads = 0;
    bool m_scrollToTop = false;
};
