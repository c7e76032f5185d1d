// Destinations and actions read from whole documents: the fits, page
// numbers against page objects, named destinations in Dests and in the name
// tree, the information blocks (offsets of CropBox pages, rotated pages,
// text fields at their limits).
#include "Engine/PDF/Action/Action.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Three pages (objects 3, 4, 5): the second with a CropBox inside its
// MediaBox, the third turned by 90 degrees. Values under test go in as
// objects 20 on.
std::string Book(const std::map<int, std::string>& values, const std::string& catalogExtra = "")
{
    // The values are copied in first and the catalog and pages added after them, so low object
    // numbers belong to the book. The page entries are keyed from 0: 1 is object 4 and 2 is object
    // 5.
    std::map<int, std::string> objects = values;
    // The extra entries are appended directly after the reference, so they have to begin with a
    // slash or a space.
    objects[1] = "<</Type/Catalog/Pages 2 0 R" + catalogExtra + ">>";
    AddPdfPages(objects, 3, 3, 6, {{1, "/CropBox[50 100 550 700]"}, {2, "/Rotate 90"}});
    return PdfFileOfObjects(objects);
}

class ActionTest : public testing::Test {
protected:
    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    void Open(const std::string& bytes)
    {
        book = std::make_unique<PdfMemoryDocument>(bytes);
        ASSERT_TRUE(book->opened);
    }
    CDPKValue Load(int number)
    {
        CDPKValue value;
        book->document->Parser()->LoadObject(value, number, 0);
        return value;
    }
    // The pointer belongs to the open document and is good only until the next Open.
    DPKCatalogState* Catalog() { return book->document->Catalog(); }

    std::unique_ptr<PdfMemoryDocument> book;
};

TEST_F(ActionTest, DestinationsParseByFit)
{
    // Mind the two orders in this table: the coordinates run left, bottom, right, top, but the
    // flags run left, top, right, bottom. An operand that is null or left out keeps its flag at 0,
    // as in "[1/XYZ 5.5]", which has only a left. An operand of another type refuses the whole
    // destination, and FitR needs all four numbers.
    const struct {
        const char* value;
        bool ok;
        int fit;
        // With 1, page holds the object number of the reference, so "3 0 R" gives 3; with 0 it
        // holds the page number as written, counted from 0.
        int pageIsReference;
        int page;
        double left, bottom, right, top, zoom;
        int hasLeft, hasTop, hasRight, hasBottom;
    } cases[] = {
        {"[3 0 R/XYZ 100 700 0]", true, kDPKFitXYZ, 1, 3, 100, 0, 0, 700, 0, 1, 1, 0, 0},
        {"[0/XYZ null null null]", true, kDPKFitXYZ, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[1/XYZ 5.5]", true, kDPKFitXYZ, 0, 1, 5.5, 0, 0, 0, 0, 1, 0, 0, 0},
        {"[2/XYZ 1 2 1.5]", true, kDPKFitXYZ, 0, 2, 1, 0, 0, 2, 1.5, 1, 1, 0, 0},
        {"[0/XYZ(a) 2]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/XYZ 1 2/x]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/Fit]", true, kDPKFitFit, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/FitB]", true, kDPKFitB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/FitH 300]", true, kDPKFitH, 0, 0, 0, 0, 0, 300, 0, 0, 1, 0, 0},
        {"[0/FitBH null]", true, kDPKFitBH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/FitV 40]", true, kDPKFitV, 0, 0, 40, 0, 0, 0, 0, 1, 0, 0, 0},
        {"[0/FitBV 41]", true, kDPKFitBV, 0, 0, 41, 0, 0, 0, 0, 1, 0, 0, 0},
        {"[0/FitR 10 20 30 40]", true, kDPKFitR, 0, 0, 10, 20, 30, 40, 0, 1, 1, 1, 1},
        {"[0/FitR 10 20 30 null]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/FitR 10 20 30]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0/Zoom]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[/Fit 0]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"[0 (Fit)]", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<</D[4 0 R/Fit]>>", true, kDPKFitFit, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"<</D(name)>>", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"(name)", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    std::map<int, std::string> values;
    // Each case becomes the object numbered 20 plus its index. The checking loop counts again from
    // 20 in the same order, which is the only link between a case and its object.
    int number = 20;
    for (const auto& c : cases)
        values[number++] = c.value;
    Open(Book(values));
    number = 20;
    for (const auto& c : cases) {
        CDPKDestination d;
        EXPECT_EQ(d.Parse(Load(number++)), c.ok) << c.value;
        EXPECT_EQ(d.valid, c.ok ? 1 : 0) << c.value;
        if (!c.ok) {
            // A refusal must leave no flag behind, even when good operands came before the bad
            // one, as in "[0/XYZ 1 2/x]".
            EXPECT_EQ(d.hasLeft + d.hasTop + d.hasRight + d.hasBottom, 0) << c.value;
            continue;
        }
        EXPECT_EQ(d.fit, c.fit) << c.value;
        EXPECT_EQ(d.pageIsReference, c.pageIsReference) << c.value;
        EXPECT_EQ(d.page, c.page) << c.value;
        EXPECT_EQ(d.left, c.left) << c.value;
        EXPECT_EQ(d.bottom, c.bottom) << c.value;
        EXPECT_EQ(d.right, c.right) << c.value;
        EXPECT_EQ(d.top, c.top) << c.value;
        EXPECT_EQ(d.zoom, c.zoom) << c.value;
        EXPECT_EQ(d.hasLeft, c.hasLeft) << c.value;
        EXPECT_EQ(d.hasTop, c.hasTop) << c.value;
        EXPECT_EQ(d.hasRight, c.hasRight) << c.value;
        EXPECT_EQ(d.hasBottom, c.hasBottom) << c.value;
    }
}

// The GoTo block: page references and page numbers lead to the same page;
// coordinates move by the CropBox's offset and turn with the page.
TEST_F(ActionTest, GoToBlocksFollowPagesBoxesAndRotation)
{
    // The page in the block counts from 1. On the second page the CropBox corner (50, 100) is
    // subtracted, so 100 and 700 become 50 and 600. Coordinates that were not given are moved as
    // well, from 0 to -100 for bottom and -50 for right. On the turned page a point (x, y) becomes
    // (y, 600 - x): the corner (10, 20) gives 20 and 590, and (30, 40) gives 40 and 570.
    const struct {
        const char* value;
        int ok;
        int page;
        double left, bottom, right, top;
        float zoom;
    } cases[] = {
        {"[3 0 R/XYZ 100 700 0]", 1, 1, 100, 0, 0, 700, 0},
        {"[0/XYZ 100 700 2]", 1, 1, 100, 0, 0, 700, 2},
        {"[4 0 R/XYZ 100 700 0]", 1, 2, 50, -100, -50, 600, 0},
        {"[1/FitR 60 110 70 120]", 1, 2, 10, 10, 20, 20, 0},
        {"[5 0 R/FitR 10 20 30 40]", 1, 3, 20, 590, 40, 570, 0},
        // A page number beyond the book and an object that is no page.
        {"[7/Fit]", 0, 8, 0, 0, 0, 0, 0},
        {"[6 0 R/Fit]", 0, 0, 0, 0, 0, 0, 0},
    };
    std::map<int, std::string> values;
    int number = 20;
    for (const auto& c : cases)
        values[number++] = "<</S/GoTo/D" + std::string(c.value) + ">>";
    Open(Book(values));
    number = 20;
    for (const auto& c : cases) {
        std::unique_ptr<CDPKAction> action = CDPKAction::Create(Load(number++), Catalog(), "");
        ASSERT_NE(action, nullptr) << c.value;
        EXPECT_EQ(action->GetType(), kDPKActionGoTo);
        // Cleared for each case, so that no value of an earlier one can pass for a result.
        __DPK_GOTOINFO info{};
        EXPECT_EQ(action->GetInfo(&info), c.ok) << c.value;
        // Checked for failures too: page number 7 is still reported as 8 although the book has
        // three pages, while an object that is no page gives 0.
        EXPECT_EQ(info.page, c.page) << c.value;
        if (c.ok == 0)
            continue;
        EXPECT_DOUBLE_EQ(info.left, c.left) << c.value;
        EXPECT_DOUBLE_EQ(info.bottom, c.bottom) << c.value;
        EXPECT_DOUBLE_EQ(info.right, c.right) << c.value;
        EXPECT_DOUBLE_EQ(info.top, c.top) << c.value;
        EXPECT_EQ(info.zoom, c.zoom) << c.value;
    }
}

TEST_F(ActionTest, NamedDestinationsResolveThroughDestsThenTheNameTree)
{
    // Object 30 is the catalog's Dests dictionary and 31 the root of the name tree. The names
    // "intro" and "both" stand in both places with different pages, so the result shows which was
    // asked first. The tree's keys are in order within and across its leaves, as a search by
    // Limits needs.
    Open(Book({{20, "<</S/GoTo/D(intro)>>"},
               {21, "<</S/GoTo/D/both>>"},
               {22, "<</S/GoTo/D(leaf)>>"},
               {23, "<</S/GoTo/D(nowhere)>>"},
               {24, "<</S/GoTo/D(nulled)>>"},
               {30, "<</intro[4 0 R/Fit]/both<</D[0/Fit]>>/nulled null>>"},
               {31, "<</Kids[32 0 R 33 0 R]>>"},
               {32, "<</Limits[(both)(intro)]/Names[(both)[2/Fit](intro)[2/Fit]]>>"},
               {33, "<</Limits[(leaf)(nulled)]/Names[(leaf)[5 0 R/Fit](nulled)[1/Fit]]>>"}},
              "/Dests 30 0 R/Names<</Dests 31 0 R>>"));
    const struct {
        int object;
        int page; // 0: no destination
    } cases[] = {{20, 2}, {21, 1}, {22, 3}, {23, 0}, {24, 2}};
    // "intro" gives page 2 and "both" page 1 from the dictionary, where the tree would give 3 for
    // each. "leaf" is only in the tree. "nulled" is null in the dictionary, which counts as
    // absent, so the tree's page number 1 gives page 2.
    for (const auto& c : cases) {
        std::unique_ptr<CDPKAction> action = CDPKAction::Create(Load(c.object), Catalog(), "");
        ASSERT_NE(action, nullptr);
        CDPKDestination* d = action->GetDestination();
        // An unknown name still makes an action, but one without a destination, and its GetInfo
        // returns 0.
        ASSERT_EQ(d != nullptr, c.page != 0) << c.object;
        if (d != nullptr) {
            EXPECT_EQ(CDPKAction::DestinationPage(*d, Catalog()), c.page) << c.object;
        }
        __DPK_GOTOINFO info{};
        EXPECT_EQ(action->GetInfo(&info), c.page != 0 ? 1 : 0) << c.object;
    }
}

TEST_F(ActionTest, KindsAndTheirBlocks)
{
    // The two lengths on either side of the limit: 2046 characters are delivered, 2047 are
    // refused.
    const std::string uri2046(2046, 'u');
    const std::string uri2047(2047, 'u');
    Open(Book({{20, "<</S/SubmitForm/F(x)>>"},
               {21, "<</S/Named/N/NextPage>>"},
               {22, "<</S/Named/N(NextPage)>>"},
               {23, "<</S/URI/URI(" + uri2046 + ")>>"},
               {24, "<</S/URI/URI(" + uri2047 + ")>>"},
               {25, "<</S/Launch/F null/Win<</F(x.exe)/P(-v)>>>>"},
               {26, "<</S/Launch/F<</F(plain.pdf)/Win(win.pdf)>>>>"},
               {27, "<</S/GoToR/F(other.pdf)/D[0/FitH 10]/NewWindow false>>"},
               {28, "<</S/GoToR/F(other.pdf)/D(name)>>"},
               {29, "<</S/Launch/F(" + std::string(259, 'f') + ")>>"},
               {30, "[/S/GoTo]"},
               {31, "<</D[0/Fit]>>"},
               {32, "<</S(GoTo)/D[0/Fit]>>"}}));

    // No action comes from an array, from a dictionary without S, or from one whose S is a string
    // instead of a name.
    EXPECT_EQ(CDPKAction::Create(Load(30), Catalog(), ""), nullptr);
    EXPECT_EQ(CDPKAction::Create(Load(31), Catalog(), ""), nullptr);
    EXPECT_EQ(CDPKAction::Create(Load(32), Catalog(), ""), nullptr);

    auto other = CDPKAction::Create(Load(20), Catalog(), "");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetType(), kDPKActionOther);
    // The cast is valid only because the type was checked before; a kind without a class of its
    // own keeps its S name here.
    EXPECT_EQ(static_cast<CDPKOtherAction&>(*other).Name(), "SubmitForm");
    int block = 7;
    // There is nothing to fill in for this kind: the call succeeds for a block that is not null
    // and leaves its content alone, hence the 7 below.
    EXPECT_EQ(other->GetInfo(&block), 1);
    EXPECT_EQ(block, 7);
    EXPECT_EQ(other->GetInfo(nullptr), 0);
    EXPECT_EQ(other->GetDestination(), nullptr);

    auto named = CDPKAction::Create(Load(21), Catalog(), "");
    EXPECT_EQ(named->GetType(), kDPKActionNamed);
    EXPECT_EQ(static_cast<CDPKNamedAction&>(*named).Name(), "NextPage");
    // N must be a name; given as a string it leaves the action's name empty. The temporary action
    // lives until the end of the whole statement, so its name can still be compared.
    EXPECT_EQ(static_cast<CDPKNamedAction&>(*CDPKAction::Create(Load(22), Catalog(), "")).Name(), "");

    auto uri = std::make_unique<__DPK_URIINFO>();
    *uri = {};
    auto fits = CDPKAction::Create(Load(23), Catalog(), "");
    EXPECT_EQ(fits->GetType(), kDPKActionURI);
    EXPECT_EQ(fits->GetInfo(uri.get()), 1);
    EXPECT_EQ(std::wcslen(uri->uri), 2046u);
    EXPECT_EQ(std::wcscmp(uri->uri, uri->uriAgain), 0);
    *uri = {};
    // A URI that is too long is not cut short: the call fails and both copies stay empty.
    EXPECT_EQ(CDPKAction::Create(Load(24), Catalog(), "")->GetInfo(uri.get()), 0);
    EXPECT_EQ(uri->uri[0], 0);
    EXPECT_EQ(uri->uriAgain[0], 0);

    auto launch = std::make_unique<__DPK_LAUNCHINFO>();
    *launch = {};
    auto win = CDPKAction::Create(Load(25), Catalog(), "");
    EXPECT_EQ(win->GetType(), kDPKActionLaunch);
    // F is null in this action, so the file is taken from the Win dictionary, along with its
    // parameters.
    EXPECT_EQ(win->GetInfo(launch.get()), 1);
    EXPECT_EQ(std::wstring(launch->file), L"x.exe");
    EXPECT_EQ(std::wstring(launch->parameters), L"-v");
    *launch = {};
    // Here Win stands inside the file specification and is preferred to the F next to it.
    EXPECT_EQ(CDPKAction::Create(Load(26), Catalog(), "")->GetInfo(launch.get()), 1);
    EXPECT_EQ(std::wstring(launch->file), L"win.pdf");
    // A file name of 259 characters is refused as a whole.
    EXPECT_EQ(CDPKAction::Create(Load(29), Catalog(), "")->GetInfo(launch.get()), 0);

    auto remote = std::make_unique<__DPK_GOTORINFO>();
    *remote = {};
    // Set to a value that is neither yes nor no, so that the 0 expected below proves the field was
    // written.
    remote->newWindow = 9;
    auto gotoR = CDPKAction::Create(Load(27), Catalog(), "");
    EXPECT_EQ(gotoR->GetType(), kDPKActionGoToR);
    EXPECT_EQ(gotoR->GetInfo(remote.get()), 1);
    EXPECT_EQ(remote->newWindow, 0);
    EXPECT_EQ(std::wstring(remote->fileName), L"other.pdf");
    // Page number 0 of the other file is reported as page 1, and the single operand of FitH is the
    // top.
    EXPECT_EQ(remote->destination.page, 1);
    EXPECT_EQ(remote->destination.fit, kDPKFitH);
    EXPECT_EQ(remote->destination.top, 10);
    // A named destination of another file cannot be resolved here.
    *remote = {};
    auto unresolved = CDPKAction::Create(Load(28), Catalog(), "");
    // An action without a NewWindow entry answers true.
    EXPECT_EQ(static_cast<CDPKGoToRAction&>(*unresolved).NewWindow(), true);
    EXPECT_EQ(unresolved->GetInfo(remote.get()), 0);
}

TEST_F(ActionTest, DestinationValuesMakeGoToActions)
{
    // Covers an array, an unknown name, a dictionary with D, a number that is no destination, and
    // page numbers at both ends of the range. Pages count from 1 in the result, so 2147483647
    // would need a value beyond the largest int.
    Open(Book({{20, "[4 0 R/Fit]"},
               {21, "/gone"},
               {22, "<</D[2/Fit]>>"},
               {23, "12"},
               {24, "[2147483647/Fit]"},
               {25, "[-3/Fit]"}}));
    // Page numbers outside 0 to the largest int less one name no page.
    const struct {
        int object;
        int page;
    } cases[] = {{20, 2}, {21, 0}, {22, 3}, {23, 0}, {24, 0}, {25, 0}};
    for (const auto& c : cases) {
        auto action = CDPKAction::CreateFromDest(Load(c.object), Catalog());
        // An action is made for every one of these values, even for those that lead nowhere, so
        // callers have to look at the destination and its page.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetType(), kDPKActionGoTo);
        const CDPKDestination* d = action->GetDestination();
        // Page 0 covers both ways of leading nowhere: no destination at all, or one whose page
        // number is out of range.
        EXPECT_EQ(d != nullptr ? CDPKAction::DestinationPage(*d, Catalog()) : 0, c.page) << c.object;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
