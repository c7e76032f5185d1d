/*
 * Runs AnnotationViewController, the list of a document's annotations, against a fake store, a
 * fake document engine and a virtual clock and run loop. When the screen appears it queues a
 * refresh; the loop's next turn takes the page names from the store, fetches each usable page's
 * annotations and groups them into table sections. The table callbacks are then called directly to
 * read rows, select and delete. A deletion goes to the store, which renumbers its objects, and the
 * screen builds its groups from the store again. Nothing is listed until the loop has run, so most
 * tests begin with the harness's Show.
 */
#include "Classes/Annotation/Views/AnnotationViewController.h"

#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/Window.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace ORVIA_UNITY_ID {

// The book: annotations per page, renumbered after a deletion as the PDF
// store renumbers its objects.
class CBook : public GotoAnnotationDelegate {
public:
    // Keyed by page number. Within a page the position in the vector is meant to equal the
    // object's index, and deleteAnnotation restores that after an erase.
    std::map<int32_t, std::vector<std::shared_ptr<CMKAnnotationObject>>> pages;
    std::vector<std::shared_ptr<CMKAnnotationObject>> wentTo, deleted;
    // Counts of calls: asked goes up once for each page query, popped once for each request to
    // close the screen.
    int asked = 0, popped = 0;

    // A page that is unknown or has been emptied gives null, not an empty container. Otherwise the
    // caller gets its own list of the same shared objects: a later erase here does not shorten
    // that list, but new indexes show through it.
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsByPageNumber(int32_t page) override
    {
        ++asked;
        auto found = pages.find(page);
        if (found == pages.end() || found->second.empty())
            return nullptr;
        auto objects = std::make_shared<CMKAnnotationObjects>();
        *objects->annObjects() = found->second;
        return objects;
    }
    // The store's pages, newest page first as a store may name them, and
    // any page it names besides (pages outside the book included).
    std::vector<int32_t> alsoNamed;
    // Puts alsoNamed first, then the stored pages in descending order. The result may hold
    // duplicates, numbers outside the book and pages whose list has become empty, so ordering and
    // filtering are left to the screen.
    std::vector<int32_t> getAnnotatedPageNumbers() override
    {
        std::vector<int32_t> named(alsoNamed);
        for (auto page = pages.rbegin(); page != pages.rend(); ++page)
            named.push_back(page->first);
        return named;
    }
    void annotationViewController(AnnotationViewController&, const std::shared_ptr<CMKAnnotationObject>& o) override
    {
        wentTo.push_back(o);
    }
    // Finds the page through the object's own page number, erases by pointer and numbers the rest
    // from 0. If the object at index 0 of three goes, those at 1 and 2 become 0 and 1. The page's
    // key stays in the map even when its list is empty.
    void deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object) override
    {
        deleted.push_back(object);
        auto& list = pages[object->nPageNumber()];
        std::erase(list, object);
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->setNIndex(uint32_t(i));
    }
    void popAnnotationViewController(AnnotationViewController&) override { ++popped; }
};

class CListEngine : public CMKDocEngine {
public:
    // Reaches the screen through getDocInfo under the key "number". It is 64 bits wide here, and
    // the tests set it from 0 up to INT32_MAX.
    int64_t pageCount = 10;
    void getDocInfo(const pf::CValue& dictionary) override
    {
        dictionary.Set(u"number", pf::CValue::Integer(pageCount));
    }
    std::shared_ptr<CMKPageTextObject>
    getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& o) override
    {
        auto text = std::make_shared<CMKPageTextObject>();
        // The text ends in the annotation's index as one character, which is a digit for 0 to 9.
        // That lets a test see which object a row was filled from.
        text->setStrContent(std::make_shared<std::u16string>(u"marked text " + std::u16string(1, u'0' + o->nIndex())));
        return text;
    }
};

class CScene : public CMKSceneDelegate {
public:
    // One engine for the whole scene, so a page count changed before Show is the one the screen
    // reads.
    std::shared_ptr<CListEngine> engine = std::make_shared<CListEngine>();
    std::shared_ptr<CMKDocEngine> getDocEngine() override { return engine; }
};

// Builds the concrete class for a type and sets what all kinds share. The note's text is set
// before the pointer is narrowed to the base type, and a type not named in the switch comes out as
// a pencil.
std::shared_ptr<CMKAnnotationObject> Make(int32_t type, int32_t page, uint32_t index, std::u16string time = {})
{
    std::shared_ptr<CMKAnnotationObject> o;
    switch (type) {
    case kMKAnnTypeNote: {
        auto note = std::make_shared<CMKAnnNoteObject>();
        note->setStrContent(u"note text");
        o = note;
        break;
    }
    case kMKAnnTypeBookmark:
        o = std::make_shared<CMKAnnBookmarkObject>();
        break;
    case kMKAnnTypeHighlight:
        o = std::make_shared<CMKAnnHighlightObject>();
        break;
    case kMKAnnTypeUnderline:
        o = std::make_shared<CMKAnnUnderlineObject>();
        break;
    case kMKAnnTypeCrossline:
        o = std::make_shared<CMKAnnCrosslineObject>();
        break;
    default:
        o = std::make_shared<CMKAnnPencilObject>();
        break;
    }
    o->setNPageNumber(page);
    o->setNIndex(index);
    o->setCreatedTime(std::move(time));
    return o;
}

class CListHarness {
public:
    explicit CListHarness(pf::EDeviceProfile profile = pf::EDeviceProfile::kTablet, const char* system = "7.0")
        : kit(profile), loop(clock)
    {
        // The clock and the loop are installed for the whole process, which is why the destructor
        // has to take them out again.
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        // The member initialisers, including the one that creates the screen, run before this
        // body. The system version set here therefore affects only what the screen reads later,
        // such as when it loads and lays out its view.
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.systemVersion = system;
        pf::SetCurrentDevice(device);
        window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        screen->delegate = book;
        screen->sceneDelegate = scene;
    }
    // The window and the screen go first, while the loop and the clock are still installed, and
    // one more turn runs whatever they left queued. The process pointers are cleared before the
    // members they point to are destroyed.
    ~CListHarness()
    {
        window.reset();
        screen.reset();
        loop.RunOnce();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }

    // Shown in the window and loaded, as the document controller shows it.
    void Show()
    {
        // The order matters: the root controller is set, appearing queues the refresh, the loop's
        // turn carries it out, and only then is there something to lay out.
        window->SetRootViewController(screen);
        screen->ViewWillAppear(false);
        loop.RunOnce();
        window->LayoutIfNeeded();
    }
    pf::CTableView& Table() { return *screen->tableView(); }
    // Lays the table out first, because cells exist only for rows in view. The result is null when
    // the row has no cell of this class, so test it wherever the row may be out of sight.
    AnnotationViewCell* Cell(int section, int row)
    {
        Table().LayoutIfNeeded();
        return dynamic_cast<AnnotationViewCell*>(Table().CellForRow(pf::CIndexPath{section, row}));
    }
    pf::CImage Snapshot(const std::string& name)
    {
        window->LayoutIfNeeded();
        std::vector<uint8_t> png;
        std::filesystem::create_directories("annotation/views");
        // The picture is written only if encoding reports 0 and the file opens. A failure here is
        // silent and fails no test; the returned image is made separately.
        if (pf::SnapshotPNG(*window, 1, &png) == 0) {
            if (FILE* f = std::fopen(("annotation/views/" + name + ".png").c_str(), "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        return pf::SnapshotView(*window);
    }

    // The declaration order counts: the loop is built on the clock and so must follow it. Members
    // are destroyed in reverse, which leaves the kit until last.
    KitScope kit;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<CBook> book = std::make_shared<CBook>();
    std::shared_ptr<CScene> scene = std::make_shared<CScene>();
    std::shared_ptr<AnnotationViewController> screen = AnnotationViewController::Create();
};

TEST(AnnotationViewController, AnEmptyBookShowsTheFooterOnceLoaded)
{
    CListHarness h;
    // Setting the root controller is enough to load the view and read the page count, but no
    // annotations are fetched yet.
    h.window->SetRootViewController(h.screen);
    EXPECT_EQ(h.screen->nTotalPageNumber, 10);
    EXPECT_EQ(h.Table().NumberOfSections(), 1);
    EXPECT_EQ(h.screen->titleForFooterInSection(0), u"") << "not before loading";
    h.screen->ViewWillAppear(false);
    EXPECT_FALSE(h.screen->bGetAnnotationFinished()) << "the refresh waits for the loop's next turn";
    h.loop.RunOnce();
    EXPECT_TRUE(h.screen->bGetAnnotationFinished());
    EXPECT_EQ(h.book->asked, 0) << "no page holds anything";
    // An empty list still reports one section with no rows, which gives the footer text a place to
    // appear.
    EXPECT_EQ(h.Table().NumberOfSections(), 1);
    EXPECT_EQ(h.Table().NumberOfRows(0), 0);
    EXPECT_EQ(h.screen->titleForFooterInSection(0), pf::CBundle::Main().LocalizedString(u"STRING_NOANNOTATIONS"));
    // Rules out that both sides of the comparison above were just the untranslated key.
    EXPECT_NE(h.screen->titleForFooterInSection(0), u"STRING_NOANNOTATIONS");
    EXPECT_DOUBLE_EQ(h.screen->HeightForRow(h.Table(), {0, 0}), 0);
    h.Snapshot("list_empty");
}

TEST(AnnotationViewController, GroupsByPageIntoCardsWithoutBookmarks)
{
    CListHarness h;
    // Page 7 starts with a bookmark, which is left out of the list, and page 8 has nothing else.
    // So page 8 gets no section, and page 7 shows two rows whose first still carries store index
    // 1.
    h.book->pages[2] = {Make(kMKAnnTypeHighlight, 2, 0), Make(kMKAnnTypeUnderline, 2, 1), Make(kMKAnnTypeNote, 2, 2)};
    h.book->pages[5] = {Make(kMKAnnTypePencil, 5, 0)};
    h.book->pages[7] = {Make(kMKAnnTypeBookmark, 7, 0), Make(kMKAnnTypeCrossline, 7, 1), Make(kMKAnnTypeNote, 7, 2)};
    h.book->pages[8] = {Make(kMKAnnTypeBookmark, 8, 0)};
    h.Show();
    ASSERT_EQ(h.screen->arrayAnnotation().size(), 3u);
    EXPECT_EQ(h.Table().NumberOfSections(), 3);
    EXPECT_EQ(h.Table().NumberOfRows(0), 3);
    EXPECT_EQ(h.Table().NumberOfRows(1), 1);
    EXPECT_EQ(h.Table().NumberOfRows(2), 2);
    // The title comes from the page number and not from the section: section 2 is headed "Page 7".
    EXPECT_EQ(h.screen->TitleForHeader(h.Table(), 0), u"Page 2");
    EXPECT_EQ(h.screen->TitleForHeader(h.Table(), 2), u"Page 7");
    // The groups show: each page's title bar sits above its cards.
    ASSERT_NE(h.Table().HeaderViewForSection(0), nullptr);
    EXPECT_EQ(h.Table().HeaderViewForSection(0)->Frame(), h.Table().RectForHeader(0));
    EXPECT_GT(h.Table().RectForHeader(0).size.height, 0);
    // Position 0 is a card on its own, 1 the first of several, 3 one in between and 2 the last.
    // Row 0 of section 2 reads "marked text 1" because dropping the bookmark does not renumber the
    // crossline.
    struct Case {
        int section, row;
        int32_t position;
        std::u16string text;
    } cases[] = {{0, 0, 1, u"marked text 0"}, {0, 1, 3, u"marked text 1"}, {0, 2, 2, u"note text"}, {1, 0, 0, u""},
                 {2, 0, 1, u"marked text 1"}, {2, 1, 2, u"note text"}};
    for (const Case& c : cases) {
        AnnotationViewCell* cell = h.Cell(c.section, c.row);
        ASSERT_TRUE(cell) << c.section << "," << c.row;
        EXPECT_EQ(cell->backgroundView->position(), c.position) << c.section << "," << c.row;
        // The selected background has to carry the same position, or the card's shape would change
        // on selection.
        EXPECT_EQ(cell->selectedBackgroundView->position(), c.position);
        EXPECT_TRUE(cell->selectedBackgroundView->isSelectedBackgroundView);
        EXPECT_EQ(cell->labelContent->Text(), c.text);
        EXPECT_TRUE(cell->annImage->Image().IsValid());
    }
    EXPECT_EQ(h.screen->titleForFooterInSection(0), u"");
    h.Snapshot("list_groups");
}

// The list asks about the pages the store names, once each and in page
// order, whatever the page count: a damaged count of two thousand million
// pages neither stalls the screen nor lists a page outside the book.
TEST(AnnotationViewController, AsksOnlyAboutThePagesTheStoreNames)
{
    // In the first row the store names 9, 3, 9 and then its own pages 4000, 9, 3, and the list
    // shows 3, 9, 4000. In the second the ten-page limit removes 0, -2, 11 and 4000. With a page
    // count of 0 nothing is listed at all.
    const struct {
        int64_t pageCount;
        std::vector<int32_t> named;
        std::vector<int32_t> listed;
    } cases[] = {
        {INT32_MAX, {9, 3, 9}, {3, 9, 4000}},
        // Page 4000 lies outside a book of ten pages.
        {10, {0, -2, 11, 3}, {3, 9}},
        {0, {3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageCount);
        CListHarness h;
        h.scene->engine->pageCount = c.pageCount;
        h.book->pages[3] = {Make(kMKAnnTypeNote, 3, 0)};
        h.book->pages[9] = {Make(kMKAnnTypeHighlight, 9, 0)};
        h.book->pages[4000] = {Make(kMKAnnTypeHighlight, 4000, 0)};
        h.book->alsoNamed = c.named;
        h.Show();
        std::vector<int32_t> listed;
        for (const AnnotationList& group : h.screen->arrayAnnotation())
            listed.push_back(group.pagenumber);
        EXPECT_EQ(listed, c.listed);
        // The first row's six names stand for three pages, so asking again about page 3 or 9 would
        // exceed the limit.
        EXPECT_LE(h.book->asked, 3);
    }
}

TEST(AnnotationViewController, CardPositions)
{
    // The arguments are the row and the number of rows in the section. The lone card is a case of
    // its own, since row 0 of 1 is both first and last.
    EXPECT_EQ(AnnotationCardPosition(0, 1), 0);
    EXPECT_EQ(AnnotationCardPosition(0, 2), 1);
    EXPECT_EQ(AnnotationCardPosition(1, 2), 2);
    EXPECT_EQ(AnnotationCardPosition(0, 4), 1);
    EXPECT_EQ(AnnotationCardPosition(1, 4), 3);
    EXPECT_EQ(AnnotationCardPosition(2, 4), 3);
    EXPECT_EQ(AnnotationCardPosition(3, 4), 2);
}

TEST(AnnotationViewController, ShowsTableTimesPlainAndOtherTimesUnchanged)
{
    // AnnotationListTime is called before the harness exists, so the test opens a kit scope of its
    // own.
    KitScope kit;
    EXPECT_EQ(AnnotationListTime(u"2024-02-03T04:05:06"), u"2024-02-03 04:05:06");
    EXPECT_EQ(AnnotationListTime(u"2024-02-03 04:05:06"), u"2024-02-03 04:05:06");
    // Text that is not in one of the two table forms is passed through as it stands, and so is an
    // empty string.
    EXPECT_EQ(AnnotationListTime(u"D:20240203"), u"D:20240203");
    EXPECT_EQ(AnnotationListTime(u""), u"");
    CListHarness h;
    h.book->pages[1] = {Make(kMKAnnTypeNote, 1, 0, u"2023-12-31T23:59:58"),
                        Make(kMKAnnTypeNote, 1, 1, u"2023-12-31 23:59:58")};
    h.Show();
    EXPECT_EQ(h.Cell(0, 0)->labelTime->Text(), u"2023-12-31 23:59:58");
    EXPECT_EQ(h.Cell(0, 1)->labelTime->Text(), u"2023-12-31 23:59:58");
}

TEST(AnnotationViewController, DeletingTheLastAnnotationOfAPageRemovesItsGroup)
{
    CListHarness h;
    h.book->pages[3] = {Make(kMKAnnTypeHighlight, 3, 0)};
    h.book->pages[4] = {Make(kMKAnnTypeHighlight, 4, 0), Make(kMKAnnTypeNote, 4, 1), Make(kMKAnnTypePencil, 4, 2)};
    h.Show();
    EXPECT_EQ(h.screen->EditingStyleForRow(h.Table(), {0, 0}), pf::ETableViewCellEditingStyle::kNone)
        << "only while editing on this system";
    h.screen->actionEdit();
    EXPECT_TRUE(h.Table().IsEditing());
    EXPECT_EQ(h.screen->EditingStyleForRow(h.Table(), {0, 0}), pf::ETableViewCellEditingStyle::kDelete);
    // Keeps its own pointer, because the store drops this element in the next step and pages[4][0]
    // then names another object.
    const auto first = h.book->pages[4][0];
    // Section 1 is page 4 here, since page 3 is the first group.
    h.screen->CommitEditingStyle(h.Table(), pf::ETableViewCellEditingStyle::kDelete, {1, 0});
    ASSERT_EQ(h.book->deleted.size(), 1u);
    EXPECT_EQ(h.book->deleted[0], first);
    // The groups come from the store again, with its new indexes.
    ASSERT_EQ(h.screen->arrayAnnotation().size(), 2u);
    EXPECT_EQ(h.Table().NumberOfRows(1), 2);
    // The note that had index 1 now has 0, which shows that the screen works with the renumbered
    // objects.
    EXPECT_EQ((*h.screen->arrayAnnotation()[1].objs->annObjects())[0]->nIndex(), 0u);
    // This was page 3's only annotation. Its group disappears and page 4 moves up to section 0, so
    // the paths below use section 0.
    h.screen->CommitEditingStyle(h.Table(), pf::ETableViewCellEditingStyle::kDelete, {0, 0});
    ASSERT_EQ(h.screen->arrayAnnotation().size(), 1u);
    EXPECT_EQ(h.screen->arrayAnnotation()[0].pagenumber, 4);
    // Page 4 has two rows left. Taking row 1 before row 0 keeps both paths valid.
    h.screen->CommitEditingStyle(h.Table(), pf::ETableViewCellEditingStyle::kDelete, {0, 1});
    h.screen->CommitEditingStyle(h.Table(), pf::ETableViewCellEditingStyle::kDelete, {0, 0});
    EXPECT_TRUE(h.screen->arrayAnnotation().empty());
    EXPECT_EQ(h.screen->titleForFooterInSection(0), pf::CBundle::Main().LocalizedString(u"STRING_NOANNOTATIONS"));
    // A row that is not there deletes nothing.
    h.screen->CommitEditingStyle(h.Table(), pf::ETableViewCellEditingStyle::kDelete, {3, 9});
    // The four valid deletions are counted; the path {3, 9} into an empty list adds none.
    EXPECT_EQ(h.book->deleted.size(), 4u);
}

TEST(AnnotationViewController, OldSystemsDeleteRowsWithoutEditing)
{
    CListHarness h(pf::EDeviceProfile::kPhone, "6.1.3");
    h.book->pages[1] = {Make(kMKAnnTypeHighlight, 1, 0)};
    h.Show();
    // No editing mode is on yet. The same question on system 7.0 gets kNone until editing starts.
    EXPECT_EQ(h.screen->EditingStyleForRow(h.Table(), {0, 0}), pf::ETableViewCellEditingStyle::kDelete);
    h.screen->actionEdit();
    EXPECT_EQ(h.Cell(0, 0)->backgroundView->position(), 0) << "old systems keep the cards while editing";
}

TEST(AnnotationViewController, EditButtonTogglesEditing)
{
    CListHarness h;
    h.book->pages[1] = {Make(kMKAnnTypeHighlight, 1, 0), Make(kMKAnnTypeHighlight, 1, 1)};
    h.Show();
    // Taken before editing, so the test depends only on the 200 added at the bottom and on its
    // removal afterwards.
    const float inset = h.Table().ContentInset().bottom;
    // Goes through the button's touch event, which also proves that the button is wired to the
    // action. The way back below calls actionEdit directly.
    h.screen->editButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_TRUE(h.Table().IsEditing());
    EXPECT_EQ(h.screen->editButton()->CurrentTitle(), pf::CBundle::Main().LocalizedString(u"STRING_DONE"));
    EXPECT_FALSE(h.screen->backButton()->IsEnabled());
    EXPECT_FLOAT_EQ(h.Table().ContentInset().bottom, inset + 200);
    // Editing rows lose their cards and take the editing colour.
    AnnotationViewCell* cell = h.Cell(0, 0);
    // Position -1 stands for no card at all, unlike 0, which is a card on its own.
    EXPECT_EQ(cell->backgroundView->position(), -1);
    ASSERT_TRUE(cell->BackgroundColor());
    // Compared as bytes, so small rounding differences in the colour's fractions do not matter.
    EXPECT_EQ(pf::ToBytes(*cell->BackgroundColor()), pf::ToBytes(pf::MakeColor(0.98, 0.96, 0.94)));
    // The table's delete control at the row's left; the parts moved right of it.
    cell->LayoutIfNeeded();
    EXPECT_TRUE(cell->ShowsDeleteControl());
    EXPECT_EQ(cell->annImage->Frame().origin.x, 10 + pf::CTableViewCell::kDeleteControlWidth);
    h.screen->actionEdit();
    EXPECT_FALSE(h.Table().IsEditing());
    EXPECT_EQ(h.screen->editButton()->CurrentTitle(), pf::CBundle::Main().LocalizedString(u"STRING_EDIT"));
    EXPECT_TRUE(h.screen->backButton()->IsEnabled());
    EXPECT_FLOAT_EQ(h.Table().ContentInset().bottom, inset);
    // The cards return with their positions: the first of two rows is 1 again.
    EXPECT_EQ(h.Cell(0, 0)->backgroundView->position(), 1);
    h.Cell(0, 0)->LayoutIfNeeded();
    EXPECT_FALSE(h.Cell(0, 0)->ShowsDeleteControl());
    EXPECT_EQ(h.Cell(0, 0)->annImage->Frame().origin.x, 10);
}

TEST(AnnotationViewController, SelectingGoesToTheAnnotationAndBackCloses)
{
    CListHarness h;
    h.book->pages[6] = {Make(kMKAnnTypeUnderline, 6, 0), Make(kMKAnnTypeNote, 6, 1)};
    h.Show();
    h.screen->DidSelectRow(h.Table(), {0, 1});
    ASSERT_EQ(h.book->wentTo.size(), 1u);
    // Compares pointers: the delegate has to receive the store's own object and not a copy.
    EXPECT_EQ(h.book->wentTo[0], h.book->pages[6][1]);
    h.screen->backButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(h.book->popped, 1);
    EXPECT_EQ(h.screen->backButton()->Tag(), AnnotationViewController::kBackButtonTag);
    EXPECT_EQ(h.screen->editButton()->Tag(), AnnotationViewController::kEditButtonTag);
}

TEST(AnnotationViewController, LaysOutForEachDeviceAndSystem)
{
    // On the phone, system 7.0 moves the bar and the top of the table down by 20. The table gives
    // up those 20 in height, so it ends at 434 on both systems: 46 + 388 and 66 + 368.
    struct Case {
        pf::EDeviceProfile profile;
        const char* system;
        pf::CRect label, back, edit, table;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, "7.0", pf::MakeRect(80, 0, 130, 44), pf::MakeRect(10, 8, 53, 31),
         pf::MakeRect(224, 8, 53, 31), pf::MakeRect(0, 45, 290, 298)},
        {pf::EDeviceProfile::kPhone, "6.1.3", pf::MakeRect(95, 0, 130, 45), pf::MakeRect(10, 8, 53, 31),
         pf::MakeRect(257, 8, 53, 31), pf::MakeRect(0, 46, 320, 480 - 92)},
        {pf::EDeviceProfile::kPhone, "7.0", pf::MakeRect(95, 20, 130, 45), pf::MakeRect(10, 28, 53, 31),
         pf::MakeRect(257, 28, 53, 31), pf::MakeRect(0, 66, 320, 480 - 112)},
    };
    for (const Case& c : cases) {
        // Each case needs its own harness, because the device and the system version are fixed
        // when it is built.
        CListHarness h(c.profile, c.system);
        h.Show();
        EXPECT_EQ(h.screen->titleLabel()->Frame(), c.label) << c.system;
        EXPECT_EQ(h.screen->backButton()->Frame(), c.back);
        EXPECT_EQ(h.screen->editButton()->Frame(), c.edit);
        EXPECT_EQ(h.Table().Frame(), c.table);
        EXPECT_EQ(h.screen->titleLabel()->Text(), pf::CBundle::Main().LocalizedString(u"STRING_ANNOTATION"));
        EXPECT_EQ(h.screen->SupportedInterfaceOrientations(), pf::kOrientationMaskAll);
    }
}

TEST(AnnotationViewController, APhoneTurnedKeepsTheTableUnderTheButtons)
{
    CListHarness h(pf::EDeviceProfile::kPhone, "7.0");
    h.Show();
    ASSERT_TRUE(h.window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft));
    h.clock.Advance(0.1);
    // The margins are those of the upright phone, 66 above and 46 below, so a height of 320 leaves
    // 208 for the table.
    EXPECT_EQ(h.Table().Frame(), pf::MakeRect(0, 66, 480, 320 - 112));
    // Upright the button sits at 257, which is 320 - 63. On the wider side that becomes 417, with
    // a small tolerance for the arithmetic of resizing.
    EXPECT_NEAR(h.screen->editButton()->Frame().origin.x, 480 - 63, 1e-3) << "keeps its distance to the edge";
}

// Ten thousand annotations on one page: rows for all, cells only for those in view.
TEST(AnnotationViewController, ManyAnnotationsMakeCellsOnlyForVisibleRows)
{
    CListHarness h;
    auto& page = h.book->pages[1];
    for (uint32_t i = 0; i < 10000; ++i)
        page.push_back(Make(i % 2 ? kMKAnnTypeNote : kMKAnnTypePencil, 1, i));
    h.Show();
    h.Table().LayoutIfNeeded();
    EXPECT_EQ(h.Table().NumberOfRows(0), 10000);
    // The table is 298 high, and 298 / 44 is 6 in whole numbers. Two more allow for rows cut off
    // at the edges, so at most 8 cells may exist for 10000 rows. The lower bound below catches a
    // table that makes too few.
    EXPECT_LE(h.Table().VisibleCells().size(), size_t(298 / 44 + 2));
    EXPECT_GE(h.Table().VisibleCells().size(), 5u);
}

// The kind's picture takes the annotation's colour: the highlight darkens
// the paper, the drawing lightens its stroke, the lines get a band.
TEST(AnnotationViewController, KindImagesTakeTheAnnotationsColour)
{
    CListHarness h;
    // The screen is not shown in this test: the images have to be available without a loaded view
    // or a refresh.
    auto screen = h.screen;
    auto highlight = Make(kMKAnnTypeHighlight, 1, 0);
    highlight->setColor(pf::MakeColor255(163, 199, 255));
    const pf::CImage hi = screen->getAnnotationImage(highlight);
    ASSERT_TRUE(hi.IsValid());
    EXPECT_EQ(hi.Size(), pf::MakeSize(29, 25));
    // White paper darkened by the highlight takes exactly its colour, while the pixel checked next
    // lies in the text and has to stay dark.
    EXPECT_EQ(hi.PixelAt(1, 1), (pf::CColor255{163, 199, 255, 255})) << "paper";
    EXPECT_LT(hi.PixelAt(5, 6).red, 60) << "text stays dark";

    auto pencil = Make(kMKAnnTypePencil, 1, 0);
    pencil->setColor(pf::MakeColor255(0, 96, 255));
    const pf::CImage pe = screen->getAnnotationImage(pencil);
    ASSERT_TRUE(pe.IsValid());
    EXPECT_EQ(pe.PixelAt(1, 1), (pf::CColor255{255, 255, 255, 255})) << "paper stays white";

    auto underline = Make(kMKAnnTypeUnderline, 1, 0);
    underline->setColor(pf::MakeColor255(255, 114, 0));
    const pf::CImage un = screen->getAnnotationImage(underline);
    // The picture is 25 high, so row 21 lies in the band and row 23 is already one of the two
    // paper rows beneath it.
    EXPECT_EQ(un.PixelAt(14, 21), (pf::CColor255{255, 114, 0, 255})) << "band 2 above the lower edge";
    EXPECT_EQ(un.PixelAt(1, 1), (pf::CColor255{255, 255, 255, 255}));
    EXPECT_EQ(un.PixelAt(14, 23), (pf::CColor255{255, 255, 255, 255}));

    auto cross = Make(kMKAnnTypeCrossline, 1, 0);
    const pf::CImage cr = screen->getAnnotationImage(cross);
    // No colour was set on this object, so the red is the fallback. Row 12 is the middle of rows 0
    // to 24, and column 0 shows that the band reaches the left edge.
    EXPECT_EQ(cr.PixelAt(0, 12), (pf::CColor255{255, 0, 0, 255})) << "default red band at mid-height";

    EXPECT_TRUE(screen->getAnnotationImage(Make(kMKAnnTypeNote, 1, 0)).IsValid());
    // A kind that is not listed and a null object both give an invalid image, so callers can test
    // IsValid instead of checking the object first.
    EXPECT_FALSE(screen->getAnnotationImage(Make(kMKAnnTypeBookmark, 1, 0)).IsValid());
    EXPECT_FALSE(screen->getAnnotationImage(nullptr).IsValid());
}

} // namespace ORVIA_UNITY_ID
