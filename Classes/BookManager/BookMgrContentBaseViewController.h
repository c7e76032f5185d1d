// The common base of the two ways the library shows books, the bookshelf and
// the list: what the library screen gives every content view (itself, the
// library model, the books to show and the book to bring into view) and the
// operations it calls on whichever view is in front. The base operations do
// nothing.
#pragma once

#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>

class BookManagerViewController;
class BookSrcData;

class BookMgrContentBaseViewController : public pf::CViewController {
public:
    // The display types of the content views.
    static constexpr int kDisplayShelf = 0;
    static constexpr int kDisplayList = 1;

    BookMgrContentBaseViewController() = default;

    // The library screen, not kept alive by the view.
    BookManagerViewController* bookManger() const { return m_bookManger; }
    void setBookManger(BookManagerViewController* screen) { m_bookManger = screen; }
    const std::shared_ptr<BookSrcData>& booksrcdata() const { return m_booksrcdata; }
    void setBooksrcdata(std::shared_ptr<BookSrcData> model) { m_booksrcdata = std::move(model); }
    // The books to show: the library screen's list, shared with it; none
    // before every change of the list.
    const std::shared_ptr<BookInfoList>& arrSrcData() const { return m_arrSrcData; }
    void setArrSrcData(std::shared_ptr<BookInfoList> books) { m_arrSrcData = std::move(books); }
    int eDisplayType() const { return m_eDisplayType; }
    int nIndex() const { return m_nIndex; }
    void setNIndex(int index) { m_nIndex = index; }

    // Whether the recent-books group is shown.
    virtual void isRecentBooksGroup(bool recent) { m_isRecentBooksGroup = recent; }
    bool showsRecentBooksGroup() const { return m_isRecentBooksGroup; }

    virtual void willAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation, double) {}
    virtual void didRotateFromInterfaceOrientation(pf::EInterfaceOrientation) {}
    virtual void reDrawPages(const void*) {}
    virtual void reDrawPages() {}
    virtual void cleanPages() {}
    virtual void setScrollToTopWhenTap(bool) {}
    virtual void scrollToBottom() {}
    virtual void scrollToPosition(int) {}

protected:
    void setEDisplayType(int type) { m_eDisplayType = type; }

private:
    BookManagerViewController* m_bookManger = nullptr;
    std::shared_ptr<BookSrcData> m_booksrcdata;
    std::shared_ptr<BookInfoList> m_arrSrcData;
    int m_eDisplayType = kDisplayShelf;
    int m_nIndex = 0;
    bool m_isRecentBooksGroup = false;
};
