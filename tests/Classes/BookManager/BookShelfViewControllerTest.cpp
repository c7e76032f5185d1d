#include "Classes/BookManager/BookShelfViewController.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/ShelfFixture.h"

#include <cairo.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// The comma expression runs the font setup while the file's globals are initialised, ahead of the
// tests, and leaves true as the value. Text in the snapshots would otherwise depend on the fonts
// of the machine.
const bool kResourceFonts = (UseResourceFontConfig(), true);
const std::string kSnapshots = std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookManager/";

ColourPicture PictureOf(const CImage& image)
{
    cairo_surface_t* s = image.Surface();
    // Cairo may hold back drawing; the flush must come before the pixels are read directly.
    cairo_surface_flush(s);
    // The stride goes along because a row in memory may be longer than its pixels.
    return ColourOf(cairo_image_surface_get_data(s), image.PixelWidth(), image.PixelHeight(),
                    cairo_image_surface_get_stride(s));
}

// A PNG whose header claims a picture of the size and that holds no pixels.
std::string HugePngHeader(uint32_t width, uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // PNG stores integers with the highest byte first, so the shift runs from 24 down to 0: 20000
    // becomes 00 00 4e 20.
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(char((v >> shift) & 0xff));
        }
    };
    // The length counts the data alone, while the checksum covers type and data together. For IHDR
    // that is a length of 13 and a checksum over 17 bytes. With either one wrong the file would be
    // refused for that, and not for its size or missing pixels.
    auto chunk = [&](const char* type, const std::string& data) {
        be32(png, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        png += body;
        be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string header;
    be32(header, width);
    be32(header, height);
    // The explicit length of 5 is needed: without it the string would end at the first zero byte.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", header);
    chunk("IEND", "");
    return png;
}

// Compares the three colour channels one by one and leaves alpha out.
bool Near(CColor255 a, CColor255 b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// The library screen as the shelf sees it.
class CLibrary : public BookShelfLibraryScreen {
public:
    // One line per call, in order of arrival, such as "open " and the book's path. Tests compare
    // the whole list, so an extra or repeated call fails too.
    std::vector<std::string> calls;
    // Read by the shelf through getOperationState: with 0 a tap opens a book, with 1 it adds the
    // book to the operation array.
    int state = 0;
    // The controller the library claims to show. Make points it at the shelf; a test clears it to
    // put the shelf in the background.
    const CViewController* front = nullptr;
    std::shared_ptr<CSearchBar> bar = CSearchBar::Create(MakeRect(0, 0, 300, 44));
    ViewPtr shelfList = CView::Create(MakeRect(0, 0, 90, 30));
    ViewPtr timeTitle = CView::Create(MakeRect(0, 0, 90, 30));

    void openBook(const std::shared_ptr<BookInfo>& b, CView*) override { Note("open", b); }
    void showBookInfoDetail(const std::shared_ptr<BookInfo>& b, CView*) override { Note("detail", b); }
    void deleteBook(const std::shared_ptr<BookInfo>& b) override { Note("delete", b); }
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>& b) override { Note("add", b); }
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& b) override { Note("remove", b); }
    int getOperationState() override { return state; }
    bool inOperationArray(const std::shared_ptr<BookInfo>&) override { return false; }
    bool isDownloading(const std::shared_ptr<BookInfo>&) override { return false; }
    const CViewController* curBookMgrContententViewController() const override { return front; }
    void displayBooksByGroupID(int id) override { calls.push_back("group " + std::to_string(id)); }
    ViewPtr searchBar() override { return bar; }
    ViewPtr switchBettweenShelfAndList() override { return shelfList; }
    ViewPtr switchBettweenTimeAndABC() override { return timeTitle; }

private:
    // A null book is noted as "none" and not followed.
    void Note(const char* what, const std::shared_ptr<BookInfo>& b)
    {
        calls.push_back(std::string(what) + " " + (b ? ToUTF8(b->path()) : std::string("none")));
    }
};

class BookShelfViewControllerTest : public ShelfFixture {
protected:
    // Make hands the window to the shared application as its key window. It is reset here, before
    // the members are destroyed, so that the next test does not find this one's window.
    ~BookShelfViewControllerTest() override { CApplication::Shared().Reset(); }

    // A shelf of n books with covers of the size, in a window of the device.
    void Make(EDeviceProfile profile, EInterfaceOrientation orientation, int books, CSize cover = MakeSize(100, 200))
    {
        // The device comes first, because CurrentDevice and the sizes below are read from it.
        UseDevice(profile);
        // A fixed seed gives the boards the same wood pattern in each run, without which the
        // snapshots could not match.
        BookShelfCell::seedWoodOffsets(3);
        const CDeviceFacts device = CurrentDevice();
        window = CWindow::Create(MakeRect(0, 0, device.screenWidth, device.screenHeight));
        CApplication::Shared().SetKeyWindow(window);
        // The window is turned before its bounds are read, so that screen holds the turned width
        // and height: 1024 wide for a tablet in landscape.
        window->RotateTo(orientation);
        const CSize screen = window->Bounds().size;
        shelf = std::make_shared<BookShelfViewController>();
        shelf->setLibraryScreen(&library);
        library.front = shelf.get();
        // On a tablet the shelf starts 81 points down and loses that height: 1024 - 81 = 943 in
        // portrait.
        shelf->rcFrame = device.IsTablet() ? MakeRect(0, 81, screen.width, screen.height - 81)
                                           : MakeRect(0, 0, screen.width, screen.height);
        shelf->curInterfaceOrientation = orientation;
        for (int i = 0; i < books; ++i) {
            const std::string name = "book" + std::to_string(i);
            // Neighbouring books differ in colour, repeating after ten. Book 0 gets 0.1, 0.2, 0.9,
            // which is 26, 51, 230 in bytes, the blue the snapshot test probes for.
            const CColor colour = MakeColor(0.1 + 0.08 * (i % 10), 0.2, 0.9 - 0.08 * (i % 10));
            auto book = Book(name + ".velm", Cover(name + ".png", int(cover.width), int(cover.height), colour));
            shelf->arrForBookBodys.push_back(shelf->makeBookBody(book));
        }
        window->AddSubview(shelf->View());
        // Sizing for the orientation comes before the reload, and the layout pass comes last;
        // after it the cells and book frames can be checked.
        shelf->resizeToCurrentUIInterfaceOrientation(orientation);
        shelf->reloadData();
        window->LayoutIfNeeded();
    }
    // The index must be below the size of the list: past the end the list gives null, which would
    // be dereferenced here. Asking for a book whose view does not exist yet makes that view.
    BookShelfBookBody& BodyOf(size_t i) { return static_cast<BookShelfBookBody&>(*shelf->arrForBookBodys[i]); }

    // Declared first and so destroyed last: the shelf keeps a pointer to it and must be gone
    // before it.
    CLibrary library;
    std::shared_ptr<CWindow> window;
    std::shared_ptr<BookShelfViewController> shelf;
};

} // namespace

// Make replaces window and shelf for each case. On the tablet 17 books upright need 5 rows of 4,
// and 16 books in landscape need 4 rows of 5; with the extra empty shelves both come to 8.
TEST_F(BookShelfViewControllerTest, RowsFollowTheStatusBarsOrientation)
{
    const struct {
        EDeviceProfile device;
        EInterfaceOrientation orientation;
        int books, rows;
    } cases[] = {
        {EDeviceProfile::kPhoneTall, EInterfaceOrientation::kPortrait, 0, 5},
        {EDeviceProfile::kPhoneTall, EInterfaceOrientation::kPortrait, 10, 6},
        {EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 17, 8},
        {EDeviceProfile::kTablet, EInterfaceOrientation::kLandscapeLeft, 16, 8},
        {EDeviceProfile::kTablet, EInterfaceOrientation::kLandscapeLeft, 0, 7},
    };
    for (const auto& c : cases) {
        Make(c.device, c.orientation, c.books);
        EXPECT_EQ(shelf->shelfTableView()->NumberOfRows(0), c.rows) << c.books;
    }
}

// The parts must meet without gaps on a 768 wide screen: the left rim ends at 39 + 13 = 52 where
// the wood begins, and the wood ends at 52 + 664 = 716 where the right rim begins.
TEST_F(BookShelfViewControllerTest, TabletHeaderCarriesWoodRimsLineSwitchesAndSearchBar)
{
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 3);
    BookShelfTableView& table = *shelf->shelfTableView();
    EXPECT_EQ(table.ContentInset(), (CEdgeInsets{-389, 0, -544, 0}));
    EXPECT_EQ(table.TableHeaderView().get(), shelf->tableHeaderView());
    EXPECT_EQ(shelf->tableHeaderView()->Frame().size.height, 529);
    EXPECT_EQ(shelf->headerViewBackgroundView()->Frame(), MakeRect(52, 0, 664, 529));
    EXPECT_EQ(shelf->headerViewBackgroundView()->Image().PixelWidth(), 2046);
    // Twice the 529 points of the view's height: the wood picture is drawn at two pixels per
    // point.
    EXPECT_EQ(shelf->headerViewBackgroundView()->Image().PixelHeight(), 1058);
    EXPECT_EQ(shelf->lineView()->Frame(), MakeRect(100, 525, 568, 2));
    EXPECT_FLOAT_EQ(shelf->lineView()->Alpha(), 0.2f);
    EXPECT_EQ(shelf->headerViewLeftRim()->Frame(), MakeRect(39, 0, 13, 529));
    EXPECT_EQ(shelf->headerViewRightRim()->Frame(), MakeRect(716, 0, 13, 529));
    EXPECT_EQ(library.shelfList->Frame(), MakeRect(500, 439, 90, 30));
    EXPECT_EQ(library.timeTitle->Frame(), MakeRect(600, 439, 90, 30));
    EXPECT_EQ(library.bar->Frame(), MakeRect(100, 429, 350, 50));
    EXPECT_EQ(library.bar->Superview(), shelf->tableHeaderView());
    // Same origin as the time switch, since the two take turns in this place.
    EXPECT_EQ(shelf->cleanRecentBooksButtonBackgroundView()->Frame(), MakeRect(600, 439, 75, 32));
    EXPECT_EQ(shelf->cleanRecentBooksButton()->Frame(), MakeRect(1, 1, 73, 29));
    EXPECT_EQ(shelf->leftConnerView()->Frame(), MakeRect(0, 0, 39.5, 20.5));
    EXPECT_EQ(shelf->rightConnerView()->Frame(), MakeRect(728.5, 0, 39.5, 20.5));
    EXPECT_EQ(shelf->View()->Frame(), MakeRect(0, 81, 768, 943));
    EXPECT_EQ(shelf->bottomShadow()->Frame(), MakeRect(0, 0, 768, 40));
}

// The phone has its own measures and leaves out the line and the corner views, so their getters
// give null there. The rims still meet the wood: 11 + 9 = 20 and 20 + 280 = 300.
TEST_F(BookShelfViewControllerTest, PhoneHeaderAndItsControls)
{
    Make(EDeviceProfile::kPhoneTall, EInterfaceOrientation::kPortrait, 3);
    EXPECT_EQ(shelf->shelfTableView()->ContentInset(), (CEdgeInsets{-401, 0, -32, 0}));
    EXPECT_EQ(shelf->tableHeaderView()->Frame().size.height, 510);
    EXPECT_EQ(shelf->headerViewBackgroundView()->Frame(), MakeRect(20, 0, 280, 510));
    EXPECT_EQ(shelf->headerViewLeftRim()->Frame(), MakeRect(11, 0, 9, 510));
    EXPECT_EQ(shelf->headerViewRightRim()->Frame(), MakeRect(300, 0, 9, 510));
    EXPECT_EQ(shelf->lineView(), nullptr);
    EXPECT_EQ(shelf->leftConnerView(), nullptr);
    EXPECT_EQ(library.shelfList->Frame().origin, MakePoint(40, 420));
    EXPECT_EQ(library.timeTitle->Frame().origin, MakePoint(172, 420));
    EXPECT_EQ(library.bar->Frame(), MakeRect(30, 460, 260, 50));
    const CSize frame = CImage::Named("SwitchBackGround.png").Size();
    // The button's background takes its size from the picture, so the expected size is read from
    // the same file.
    EXPECT_EQ(shelf->cleanRecentBooksButtonBackgroundView()->Frame(), MakeRect(222, 420, frame.width, frame.height));
    EXPECT_EQ(shelf->bottomShadow()->Frame(), MakeRect(0, 0, 320, 15));
}

// The first row is a separate kind of cell with its own reuse identifier, so its look is not
// handed to a later row by reuse. It still holds books 0 to 3, and the second row goes on with
// book 4.
TEST_F(BookShelfViewControllerTest, FirstRowHasTheHeaderLookAndHoldsTheFirstBooks)
{
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 6, MakeSize(100, 100));
    BookShelfTableView& table = *shelf->shelfTableView();
    // The header is 529 high, so at this offset it ends 129 points below the top and the first
    // rows are on screen.
    table.SetContentOffset(MakePoint(0, 400));
    auto* first = dynamic_cast<BookShelfCell*>(table.CellForRow({0, 0}));
    auto* second = dynamic_cast<BookShelfCell*>(table.CellForRow({0, 1}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isHeader());
    EXPECT_EQ(first->ReuseIdentifier(), "Header");
    EXPECT_EQ(second->ReuseIdentifier(), "Cell");
    EXPECT_EQ(first->contentView().Subviews().size(), 4u);
    EXPECT_EQ(second->contentView().Subviews().size(), 2u);
    EXPECT_EQ(first->Frame().size.height, 221.5);
    // Rows follow each other every 221 points while the first cell is 221.5 high, so it reaches
    // half a point into the next row.
    EXPECT_EQ(table.RectForRow({0, 1}).origin.y, 529 + 221);
    // Square covers take the width rule: 120 x 120, columns of 166.
    EXPECT_EQ(BodyOf(0).Frame(), MakeRect(75, 78, 120, 120));
    // 52 + 3 * 166 + (166 - 120) / 2 = 573, and the cover ends at y 198, which puts its top at 78.
    EXPECT_EQ(BodyOf(3).Frame(), MakeRect(573, 78, 120, 120));
    EXPECT_EQ(BodyOf(4).Frame(), MakeRect(75, 78, 120, 120));
    EXPECT_EQ(BodyOf(4).Superview(), &second->contentView());
}

// Columns are 185 wide here. Book 4 is the last of the first row, at 52 + 4 * 185 + 52.5 = 844.5,
// cut to 844; book 5 starts the next row at 52 + 52.5 = 104.5, cut to 104.
TEST_F(BookShelfViewControllerTest, LandscapeTabletLaysFiveBooksAShelf)
{
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kLandscapeLeft, 7);
    EXPECT_EQ(shelf->shelfTableView()->ContentInset(), (CEdgeInsets{-389, 0, -800, 0}));
    EXPECT_EQ(library.shelfList->Frame().origin, MakePoint(750, 439));
    EXPECT_EQ(library.bar->Frame(), MakeRect(100, 429, 450, 50));
    EXPECT_EQ(BodyOf(4).Frame(), MakeRect(844, 38, 80, 160));
    EXPECT_EQ(BodyOf(5).Frame(), MakeRect(104, 38, 80, 160));
    EXPECT_EQ(shelf->rightConnerView()->Frame().origin.x, 1024 - 39.5);
}

TEST_F(BookShelfViewControllerTest, ClearButtonEmptiesTheRecentGroupAndReplacesTheTimeSwitch)
{
    // Sets the time that the clear button stores, so that the saved text can be compared exactly
    // below.
    clock.Advance(1'800'000'000);
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 2);
    EXPECT_TRUE(shelf->cleanRecentBooksButtonBackgroundView()->IsHidden());
    shelf->isRecentBooksGroup(true);
    EXPECT_FALSE(shelf->cleanRecentBooksButtonBackgroundView()->IsHidden());
    EXPECT_TRUE(library.timeTitle->IsHidden());
    // Make has already reloaded the shelf, so the test counts from here.
    const int reloads = shelf->reloadCount();
    shelf->cleanRecentBooksButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.calls, std::vector<std::string>{"group 0"});
    EXPECT_EQ(shelf->reloadCount(), reloads + 1);
    // Clearing removes no book: it stores the current time as text and has the library show group
    // 0 again.
    EXPECT_EQ(ORGloble::userDefaults().Text(BookShelfViewController::kRecentTimeSpanKey),
              CDate(1'800'000'000).Description());
    shelf->isRecentBooksGroup(false);
    EXPECT_TRUE(shelf->cleanRecentBooksButtonBackgroundView()->IsHidden());
    EXPECT_FALSE(library.timeTitle->IsHidden());
}

TEST_F(BookShelfViewControllerTest, TouchAndDragOnTheTableDismissTheKeyboard)
{
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 20);
    CTouchDriver touches(*window, clock);
    ASSERT_TRUE(library.bar->BecomeFirstResponder());
    touches.Tap(MakePoint(20, 900)); // on the wood, away from the books
    EXPECT_FALSE(library.bar->TextField().IsFirstResponder());
    // The tap took the focus away, so the field needs it again before the second way of dismissing
    // is tried.
    ASSERT_TRUE(library.bar->BecomeFirstResponder());
    // Called directly, without a touch, so that the dismissal can come from the drag callback
    // alone and not from a touch that began.
    shelf->WillBeginDragging(*shelf->shelfTableView());
    EXPECT_FALSE(library.bar->TextField().IsFirstResponder());
}

TEST_F(BookShelfViewControllerTest, BooksReportToTheLibraryThroughTheShelf)
{
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 2);
    CTouchDriver touches(*window, clock);
    // The touch driver works in window coordinates, so the cover's bounds are converted from the
    // cell they lie in.
    const CRect cover = BodyOf(1).ConvertRectTo(BodyOf(1).Bounds(), window.get());
    touches.Tap(MakePoint(MidX(cover), MidY(cover)));
    touches.LongPress(MakePoint(MidX(cover), MidY(cover)), 1.2);
    library.state = 1;
    touches.Tap(MakePoint(MidX(cover), MidY(cover)));
    const std::string path = ToUTF8(BodyOf(1).bookinfo->path());
    // Three gestures, three calls: the long press shows the details without also opening the book
    // on release.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"open " + path, "detail " + path, "add " + path}));
    EXPECT_TRUE(shelf->IsCurrentContentView());
    library.front = nullptr;
    EXPECT_FALSE(shelf->IsCurrentContentView());
}

// Looks at a few pixels first and compares the whole picture afterwards, so that a failure says
// which part is wrong before the golden is involved.
TEST_F(BookShelfViewControllerTest, ShelvesLookAsTheirSnapshotsOnPhoneAndTablet)
{
    ASSERT_TRUE(kResourceFonts);
    const struct {
        const char* name;
        EDeviceProfile device;
        EInterfaceOrientation orientation;
    } cases[] = {
        {"shelf-phone-portrait", EDeviceProfile::kPhoneTall, EInterfaceOrientation::kPortrait},
        {"shelf-phone-landscape", EDeviceProfile::kPhoneTall, EInterfaceOrientation::kLandscapeLeft},
        {"shelf-tablet-portrait", EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait},
        {"shelf-tablet-landscape", EDeviceProfile::kTablet, EInterfaceOrientation::kLandscapeLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.device, c.orientation, 9);
        // The header pulled down to show the search bar and the switches.
        BookShelfTableView& table = *shelf->shelfTableView();
        // The negative top inset normally hides most of the header; the smallest offset allowed
        // brings as much of it into view as the table permits.
        table.SetContentOffset(MakePoint(0, table.MinimumOffset().y));
        window->LayoutIfNeeded();
        const CImage shot = SnapshotView(*window);
        ASSERT_TRUE(shot);
        // Probes: the first book's cover shows its own blue through the
        // gloss; the wood beside it is warm; the rims are darker still.
        const CRect cover = BodyOf(0).ConvertRectTo(BodyOf(0).Bounds(), window.get());
        const CColor255 middle = shot.PixelAt(int(MidX(cover)), int(MidY(cover)));
        EXPECT_TRUE(Near(middle, CColor255{26, 51, 230, 255}, 20))
            << int(middle.red) << "," << int(middle.green) << "," << int(middle.blue);
        // 20 points right of the cover and 10 below its top lies on bare board.
        const CColor255 wood = shot.PixelAt(int(MaxX(cover)) + 20, int(MinY(cover)) + 10);
        EXPECT_GT(wood.red, wood.blue + 40) << "wood right of the book";
        const CRect rim = shelf->headerViewLeftRim()->ConvertRectTo(shelf->headerViewLeftRim()->Bounds(), window.get());
        const CColor255 rimColour = shot.PixelAt(int(MidX(rim)), int(MaxY(rim)) - 20);
        EXPECT_LT(int(rimColour.red), int(wood.red)) << "the rim is darker than the board";
        // The goldens are kept at half size.
        EXPECT_TRUE(MatchesSnapshot(PictureOf(SnapshotView(*window, 0.5f)), kSnapshots + c.name + ".png"));
    }
}

// A cover without pixels gets the whole slot, whatever size its header claims. Had the claim of
// 20000 x 20000 been used, the frame would be a square of 120 x 120, so the expected 120 x 160
// shows that the picture was given up.
TEST_F(BookShelfViewControllerTest, HostileCoversStillGetFiniteFramesInTheirSlots)
{
    UseDevice(EDeviceProfile::kTablet);
    const struct {
        const char* name;
        std::string bytes;
        CSize size;
    } cases[] = {
        {"empty.png", "", MakeSize(120, 160)},
        {"huge.png", HugePngHeader(20000, 20000), MakeSize(120, 160)},
        {"wide.png", HugePngHeader(200000, 1), MakeSize(120, 160)},
    };
    // The shelf starts empty because Make writes sound covers; the books with these files are
    // added by hand below.
    Make(EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, 0);
    std::vector<std::shared_ptr<BookInfo>> books;
    for (const auto& c : cases) {
        books.push_back(Book(std::string(c.name) + ".velm", FromUTF8(folder.WriteFile(c.name, c.bytes))));
    }
    books.push_back(Book("thin.velm", Cover("thin.png", 1, 5000)));
    for (const auto& book : books) {
        shelf->arrForBookBodys.push_back(shelf->makeBookBody(book));
    }
    shelf->reloadData();
    shelf->shelfTableView()->SetContentOffset(MakePoint(0, 400));
    window->LayoutIfNeeded();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(BodyOf(i).Frame().size, cases[i].size);
        // Such a book must still stand on the shelf, not just have a frame.
        EXPECT_NE(BodyOf(i).Superview(), nullptr);
    }
    const CRect thin = BodyOf(3).Frame();
    EXPECT_EQ(thin.size.height, 160);
    EXPECT_NEAR(thin.size.width, 160.0 / 5000, 1e-6);
    // The fourth book is in column 3: 82.984 + 498 + 52 = 632.984, cut to 632.
    EXPECT_EQ(thin.origin.x, std::trunc((166 - thin.size.width) / 2 + 3 * 166 + 52));
}

}  // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

// A group of many books: the shelf makes views for the rows it shows, each
// for its own book in display order, and a book whose view was never made
// can still be taken off the shelf.
TEST_F(BookShelfViewControllerTest, BookViewsAreMadeForTheRowsShown)
{
    Make(EDeviceProfile::kPhone, EInterfaceOrientation::kPortrait, 0);
    constexpr int kBooks = 600;
    std::vector<std::shared_ptr<BookInfo>> books;
    const std::u16string cover = Cover("one.png", 100, 200, MakeColor(0.2, 0.3, 0.4));
    for (int i = 0; i < kBooks; ++i) {
        books.push_back(Book("lazy" + std::to_string(i) + ".velm", cover));
        // pushBook takes the book itself, without a view, while push_back in Make hands over a
        // finished body.
        shelf->arrForBookBodys.pushBook(books.back());
    }
    shelf->reloadData();
    window->LayoutIfNeeded();
    ASSERT_EQ(shelf->arrForBookBodys.size(), size_t(kBooks));
    const size_t made = shelf->arrForBookBodys.madeCount();
    EXPECT_GT(made, 0u);
    // 600 books fill 200 rows of 3, but the screen shows a few of them, so the views made must
    // stay far below the number of books.
    EXPECT_LT(made, 40u);
    EXPECT_EQ(BodyOf(0).bookinfo, books[0]);
    EXPECT_NE(BodyOf(0).Superview(), nullptr);

    // Scrolled far down: the rows there get their books' views.
    shelf->shelfTableView()->SetContentOffset(MakePoint(0, 20000));
    window->LayoutIfNeeded();
    EXPECT_GT(shelf->arrForBookBodys.madeCount(), made);
    const size_t total = shelf->arrForBookBodys.madeCount();

    // Asking for a view makes it, for the book at that place.
    const size_t last = kBooks - 1;
    EXPECT_EQ(BodyOf(last).bookinfo, books[last]);
    // Just one more view: asking for the last book must not make those in between.
    EXPECT_EQ(shelf->arrForBookBodys.madeCount(), total + 1);
    // An index equal to the size gives null and makes nothing.
    EXPECT_EQ(shelf->arrForBookBodys[kBooks], nullptr);

    // A book without a view and one with a view both leave the list; the
    // others keep their places.
    EXPECT_TRUE(shelf->arrForBookBodys.eraseBook(books[300]));
    EXPECT_TRUE(shelf->arrForBookBodys.eraseBook(books[0]));
    // The book has already left the list, so a second removal reports false and changes nothing.
    EXPECT_FALSE(shelf->arrForBookBodys.eraseBook(books[300]));
    ASSERT_EQ(shelf->arrForBookBodys.size(), size_t(kBooks - 2));
    EXPECT_EQ(BodyOf(0).bookinfo, books[1]);
    // With books 0 and 300 gone, books 1 to 299 hold places 0 to 298, so place 299 belongs to book
    // 301.
    EXPECT_EQ(BodyOf(299).bookinfo, books[301]);
    EXPECT_EQ(BodyOf(kBooks - 3).bookinfo, books[last]);
}

}  // namespace ORVIA_UNITY_ID
