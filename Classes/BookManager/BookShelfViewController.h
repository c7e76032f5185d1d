// The bookshelf: the books of the current group as covers on shelves. What
// the library screen calls on it; the shelf's rows, book views and search
// bar placement fill it in.
#pragma once

#include "Classes/BookManager/BookMgrContentBaseViewController.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/View.h"

#include <memory>
#include <vector>

class BookShelfViewController : public BookMgrContentBaseViewController {
public:
    BookShelfViewController();

    // The frame the library screen computes for the shelf.
    pf::CRect rcFrame;
    pf::EInterfaceOrientation curInterfaceOrientation = pf::EInterfaceOrientation::kPortrait;
    // The sort type shown by the shelf.
    int sortType = 0;
    // One book view per displayed book, in order.
    std::vector<std::shared_ptr<pf::CView>> arrForBookBodys;

    // The book view of one displayed book.
    virtual std::shared_ptr<pf::CView> makeBookBody(const std::shared_ptr<BookInfo>& book);
    // The shelf's table drawn again from arrSrcData.
    virtual void reloadData() { ++m_reloads; }
    virtual void resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation orientation);
    // The library screen's search bar and switches placed on the shelf.
    virtual void addSearchBar() {}
    virtual void addSwitchView() {}

    void setScrollToTopWhenTap(bool on) override { m_scrollToTop = on; }
    bool scrollsToTopWhenTapped() const { return m_scrollToTop; }
    int reloadCount() const { return m_reloads; }


private:
    int m_reloads = 0;
    bool m_scrollToTop = false;
};
