/*
 * Checks the common base of the library's content views and the two kinds built on it, shelf and
 * list. The base only stores what it is given, and its drawing, scrolling and rotation calls leave
 * that state alone, so a subclass overrides just what it needs. The controllers are built
 * directly, without a window.
 */
#include "Classes/BookManager/BookMgrContentBaseViewController.h"
#include "Classes/BookManager/BookShelfViewController.h"
#include "Classes/BookManager/BooksListViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

TEST(BookMgrContentBaseViewControllerTest, BaseHoldsWhatTheLibraryGivesAndDoesNothingElse)
{
    BookMgrContentBaseViewController base;
    EXPECT_EQ(base.booksrcdata(), nullptr);
    EXPECT_EQ(base.arrSrcData(), nullptr);
    EXPECT_EQ(base.bookManger(), nullptr);
    EXPECT_EQ(base.nIndex(), 0);
    auto books = std::make_shared<BookInfoList>(BookInfoList{std::make_shared<BookInfo>(u"/a.pdf")});
    base.setArrSrcData(books);
    base.setNIndex(3);
    // The operations of the base change nothing.
    base.cleanPages();
    base.reDrawPages();
    base.reDrawPages(nullptr);
    base.scrollToBottom();
    base.scrollToPosition(0);
    base.setScrollToTopWhenTap(true);
    base.willAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation::kLandscapeLeft, 0.3);
    base.didRotateFromInterfaceOrientation(pf::EInterfaceOrientation::kPortrait);
    EXPECT_EQ(base.arrSrcData(), books);
    EXPECT_EQ(base.nIndex(), 3);
    base.setArrSrcData(nullptr);
    EXPECT_EQ(base.arrSrcData(), nullptr);
    // The list is shared, not owned by the base: after the base lets go, the test's own pointer
    // still holds its one book.
    EXPECT_EQ(books->size(), 1u);
}

TEST(BookMgrContentBaseViewControllerTest, ShelfAndListReportTheirOwnTypes)
{
    BookShelfViewController shelf;
    BooksListViewController list;
    EXPECT_EQ(shelf.eDisplayType(), BookMgrContentBaseViewController::kDisplayShelf);
    EXPECT_EQ(list.eDisplayType(), BookMgrContentBaseViewController::kDisplayList);
    // The shelf starts with the second book to bring into view.
    EXPECT_EQ(shelf.nIndex(), 1);
    EXPECT_EQ(list.nIndex(), 0);
    // The call goes through a base reference, so it reaches the list's scrolling only if the
    // method is virtual.
    BookMgrContentBaseViewController& asBase = list;
    asBase.scrollToPosition(4);
    EXPECT_EQ(list.scrolledTo(), 4);
    shelf.rcFrame = pf::MakeRect(0, 81, 1024, 748);
    // The view takes its width from rcFrame, so that must be set before the resize.
    shelf.resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation::kLandscapeRight);
    EXPECT_EQ(shelf.curInterfaceOrientation, pf::EInterfaceOrientation::kLandscapeRight);
    EXPECT_EQ(shelf.View()->Frame().size.width, 1024);
}

}  // namespace ORVIA_UNITY_ID
