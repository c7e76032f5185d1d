// Outlines read from whole documents through the outline interface: counts,
// lazily expanded children, pages of their destinations, the search by
// page, and damaged outlines that nest without end or lead back.
#include "Engine/PDF/Document/Outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Items are objects 20 on; a book of pageCount pages (objects 3 on, only
// the first three real pages; Count says the rest exist).
std::string Book(const std::map<int, std::string>& items, const std::string& outlines, int pageCount = 3)
{
    std::map<int, std::string> objects = items;
    objects[1] = "<</Type/Catalog/Pages 2 0 R" + (outlines.empty() ? "" : "/Outlines " + outlines) + ">>";
    AddPdfPages(objects, 3, 3, 6);
    objects[2] = "<</Type/Pages/Count " + std::to_string(pageCount) + "/Kids[3 0 R 4 0 R 5 0 R]>>";
    // Size must cover the page count for it to be believed.
    objects[pageCount + 10 > 100 ? pageCount + 10 : 100] = "null";
    return PdfFileOfObjects(objects);
}

class OutlineTest : public testing::Test {
protected:
    IDPKOutline* Open(const std::string& bytes)
    {
        book = std::make_unique<PdfMemoryDocument>(bytes);
        EXPECT_TRUE(book->opened);
        return book->opened ? book->document->GetOutlineRoot() : nullptr;
    }

    // "title:page" of every item, expanded parent by parent, children indented.
    static void Walk(IDPKOutline& outline, int parent, const std::string& indent, std::string& out)
    {
        __DPK_OUTLINEINFO info{};
        for (int found = outline.GetRelatedItem(parent, &info, kDPKOutlineFirstChild); found != 0;
             found = outline.GetRelatedItem(info.serial, &info, kDPKOutlineNextSibling)) {
            out += indent +
                   (info.title != nullptr ? std::string(info.title, info.title + std::wcslen(info.title))
                                          : std::string("?")) +
                   ":" + std::to_string(outline.GetChildPage(info.serial)) + "\n";
            if (info.hasChildren != 0) {
                const __DPK_OUTLINEINFO self = info;
                Walk(outline, self.serial, indent + " ", out);
                info = self;
            }
        }
    }

    std::unique_ptr<PdfMemoryDocument> book;
};

TEST_F(OutlineTest, RootCountsAndUnusableRoots)
{
    const struct {
        const char* outlines;
        bool made;
        int count;
    } cases[] = {
        {"<</Count -3/First 20 0 R>>", true, 3},
        {"<</Count 2/First 20 0 R>>", true, 2},
        {"<</Count -2147483648>>", true, 2147483647},
        {"<</First 20 0 R>>", true, 1},
        {"<<>>", false, 0},
        {"<</Count(3)>>", false, 0},
        {"[1 2]", false, 0},
    };
    for (const auto& c : cases) {
        IDPKOutline* outline = Open(Book({{20, "<</Title(A)/Dest[0/Fit]>>"}}, c.outlines));
        ASSERT_EQ(outline != nullptr, c.made) << c.outlines;
        if (outline == nullptr)
            continue;
        EXPECT_EQ(outline->GetChildCount(), c.count) << c.outlines;
        EXPECT_EQ(outline->GetInterface(0), outline);
        EXPECT_EQ(outline->GetInterface(3), outline);
        EXPECT_EQ(outline->GetInterface(2), nullptr);
    }
    EXPECT_EQ(Open(Book({}, "")), nullptr);
}

TEST_F(OutlineTest, TheKitsWalkWithPages)
{
    IDPKOutline* outline = Open(Book(
        {
            {20, "<</Title(One)/Dest[0/Fit]/Next 21 0 R/First 23 0 R/Count 2>>"},
            {21, "<</Title(Two)/A<</S/GoTo/D[4 0 R/XYZ 0 0 0]>>/Next 22 0 R>>"},
            {22, "<</Title<FEFF00540068007200650065>/Dest/missing/A<</S/GoTo/D[0/Fit]>>>>"},
            {23, "<</Title(One.a)/Dest[5 0 R/Fit]/Next 24 0 R>>"},
            {24, "<</Title(One.b)/A<</S/URI/URI(http://x)>>>>"},
        },
        "<</Count 5/First 20 0 R>>"));
    ASSERT_NE(outline, nullptr);
    std::string walked;
    Walk(*outline, 0, "", walked);
    EXPECT_EQ(walked, "One:1\n One.a:3\n One.b:0\nTwo:2\nThree:0\n");

    // The children kept the serials of the first expansion.
    __DPK_OUTLINEINFO first{};
    ASSERT_EQ(outline->GetRelatedItem(1, &first, kDPKOutlineFirstChild), 1);
    EXPECT_EQ(first.serial, 4);
    EXPECT_EQ(static_cast<CDPKOutline*>(outline)->ItemCount(), 6);
    EXPECT_EQ(first.open, 0);
    __DPK_OUTLINEINFO info{};
    ASSERT_EQ(outline->GetChildTitle(1, &info), 1);
    EXPECT_EQ(info.open, 1);
    EXPECT_EQ(info.hasChildren, 1);
    EXPECT_EQ(outline->GetChildTitle(0, &info), 0);
    EXPECT_EQ(outline->GetChildTitle(6, &info), 0);
    // The last child has no next sibling; the root has none either.
    EXPECT_EQ(outline->GetRelatedItem(5, &info, kDPKOutlineNextSibling), 0);
    EXPECT_EQ(outline->GetRelatedItem(3, &info, kDPKOutlineNextSibling), 0);
    EXPECT_EQ(outline->GetRelatedItem(0, &info, kDPKOutlineNextSibling), 0);
    EXPECT_EQ(outline->GetRelatedItem(0, &info, 2), 0);
    ASSERT_EQ(outline->GetRelatedItem(99, &info, kDPKOutlineRoot), 1);
    EXPECT_EQ(info.serial, 0);

    // The actions: Dest wins over A; a Dest naming nothing leads nowhere.
    int kind = -1;
    EXPECT_EQ(outline->GetChildAction(2, 0, &kind, nullptr), 1);
    EXPECT_EQ(kind, kDPKActionGoTo);
    EXPECT_EQ(outline->GetChildAction(5, 0, &kind, nullptr), 1);
    EXPECT_EQ(kind, kDPKActionURI);
    __DPK_GOTOINFO block{};
    EXPECT_EQ(outline->GetChildAction(2, 0, nullptr, &block), 1);
    EXPECT_EQ(block.page, 2);
    EXPECT_EQ(outline->GetChildAction(3, 0, nullptr, &block), 0);
    EXPECT_EQ(outline->HasChildAction(3), 1);
    EXPECT_EQ(outline->HasChildAction(0), 0);
    EXPECT_EQ(outline->GetChildAction(0, 0, &kind, nullptr), 0);
}

TEST_F(OutlineTest, FindChildByPage)
{
    IDPKOutline* outline = Open(Book(
        {
            {20, "<</Title(A)/Dest[0/Fit]/Next 21 0 R>>"},
            {21, "<</Title(B)/Dest[4/Fit]/Next 22 0 R>>"},
            {22, "<</Title(C)/Dest[1009/Fit]>>"},
        },
        "<</First 20 0 R>>", 2000));
    ASSERT_NE(outline, nullptr);
    __DPK_OUTLINEINFO info{};
    ASSERT_EQ(outline->GetRelatedItem(0, &info, kDPKOutlineFirstChild), 1);
    const struct {
        int page;
        int serial;
    } cases[] = {
        {1, 1}, {3, 1}, {5, 2}, {6, 2}, {1005, 2}, {1006, -1}, {1010, 3}, {2000, 3}, {2001, -1}, {0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outline->FindChildByPage(c.page), c.serial) << c.page;
}

// Damaged outlines: a Next chain that comes back, a First leading to an
// ancestor, and nesting deeper than any book has. Each walk ends.
TEST_F(OutlineTest, LoopsAndDeepNestingEnd)
{
    IDPKOutline* loop = Open(Book(
        {
            {20, "<</Title(A)/Next 21 0 R/First 22 0 R>>"},
            {21, "<</Title(B)/Next 20 0 R>>"},
            {22, "<</Title(A.a)/First 20 0 R/Next 22 0 R>>"},
        },
        "<</First 20 0 R>>"));
    ASSERT_NE(loop, nullptr);
    std::string walked;
    Walk(*loop, 0, "", walked);
    EXPECT_EQ(walked, "A:0\n A.a:0\nB:0\n");

    std::map<int, std::string> items;
    const int depth = 200;
    for (int i = 0; i < depth; ++i)
        items[20 + i] = "<</Title(d" + std::to_string(i) + ")" +
                        (i + 1 < depth ? "/First " + std::to_string(21 + i) + " 0 R" : std::string()) + ">>";
    IDPKOutline* deep = Open(Book(items, "<</First 20 0 R>>", 300));
    ASSERT_NE(deep, nullptr);
    walked.clear();
    Walk(*deep, 0, "", walked);
    EXPECT_EQ(std::count(walked.begin(), walked.end(), '\n'), CDPKOutline::kMaxDepth);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
