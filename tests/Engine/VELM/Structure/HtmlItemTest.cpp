// Reflow items written as HTML: escaped text, spans by run, breaks, images
// with and without a host, ruby and groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/IXEKHtmlHost.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Checks the HTML that reflow items write and how such items are built from page objects. Items go
// through WriteHTML singly or through XEKWriteItemList, which groups neighbours into spans by the
// run states of XEKComputeRunStates. HostDouble stands on the other side: it names runs, takes in
// media and counts the strings that must come back to it. The later fixtures open a small book,
// first for images, which need the page holder to find their media, and then for
// XEKBuildItemsFromObjects, whose character map leads from each character back to its object.
wchar_t* Copy(const std::wstring& text)
{
    // Allocated with new[] because HostDouble::FreeString releases it with delete[]; the extra
    // element holds the closing zero.
    auto* out = new wchar_t[text.size() + 1];
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return out;
}

// A host that names runs by font and size, saves images under made-up paths
// and counts the strings it gets back.
class HostDouble final : public IXEKHtmlHost {
public:
    int GetRunFlags() override { return flags; }
    double GetImageScale() override { return 2.0; }
    // Records the call as number/id/page:size and answers with a path made from the number and the
    // file type. Number 12 with mp4 data gives media/12.mp4, which the test then looks for in the
    // tag.
    wchar_t* SaveImage(int32_t number, int32_t id, int32_t pageID, const XEKFileData* data) override
    {
        saved.push_back(std::to_wstring(number) + L"/" + std::to_wstring(id) + L"/" + std::to_wstring(pageID) + L":" +
                        std::to_wstring(data->size));
        ++handedOut;
        return Copy(L"media/" + std::to_wstring(number) + L"." + data->fileType);
    }
    // Has three answers: a copy of className, null when className is empty, or an empty string
    // when emptyName is set. Null is not counted as handed out, since there is nothing to free.
    wchar_t* GetRunClassName(const XEKRunDescription* run) override
    {
        // Stored by value before the answer is chosen, so the test can read the descriptions after
        // writing is done, those answered with null included.
        asked.push_back(*run);
        if (className.empty() && !emptyName)
            return nullptr;
        ++handedOut;
        return Copy(className);
    }
    // The counterpart of Copy. Comparing handedBack with handedOut shows whether the writer
    // returned each string it received.
    void FreeString(wchar_t* text) override
    {
        ++handedBack;
        delete[] text;
    }
    int GetAnchors(int32_t, XEKHtmlAnchor**, int32_t*) override { return 0; }
    void FreeAnchors(XEKHtmlAnchor*, int32_t) override {}

    // Which attributes split a run, as kXEKRun bits. At 0 the writer doesn't ask for class names
    // at all.
    int flags = 0;
    std::wstring className;
    bool emptyName = false;
    std::vector<XEKRunDescription> asked;
    std::vector<std::wstring> saved;
    int handedOut = 0;
    int handedBack = 0;
};

// Items of one list, owned by the test.
class Items {
public:
    // Frees whatever is in the list, also what XEKBuildItemsFromObjects put there, and does so
    // when an ASSERT leaves the test early.
    ~Items()
    {
        for (CXEKHtmlItem* item : list)
            delete item;
    }
    CXEKHtmlText* Text(const wchar_t* text, CXEKPieceStyle* style = nullptr, int32_t fontID = 0, double size = 0)
    {
        auto* item = new CXEKHtmlText(text, 0, 0);
        item->style = style;
        item->fontID = fontID;
        item->size = size;
        list.push_back(item);
        return item;
    }
    // Gives the item back in its own type, so a caller can go on setting fields the base class
    // doesn't have.
    template <class Item>
    Item* Add(Item* item)
    {
        list.push_back(item);
        return item;
    }
    std::wstring Html(IXEKHtmlHost* host = nullptr, CXEKPageHolder* pages = nullptr) const
    {
        CWideString out;
        XEKWriteItemList(pages, list, out, host);
        return out.GetString();
    }
    XEKHtmlItemList list;
};

std::wstring Written(CXEKHtmlItem& item, IXEKHtmlHost* host = nullptr, CXEKPageHolder* pages = nullptr,
                     int* answer = nullptr)
{
    // Starts with text in the buffer: the expected strings don't contain it, so WriteHTML has to
    // replace what was there, even when it writes nothing.
    CWideString out(L"stale");
    const int written = item.WriteHTML(pages, out, host);
    // The answer is 1 when something was written and 0 when not; most callers only want the text.
    if (answer != nullptr)
        *answer = written;
    return out.GetString();
}

TEST(HtmlItemTest, TextIsEscapedCharacterByCharacter)
{
    // Spaces become no-break spaces, and a CR LF pair makes one break while two LFs make two.
    // Control characters below the space are dropped except the tab, and 0x7F stays. The literal
    // with \x07 is split in two because the b after it would otherwise be read as another hex
    // digit.
    const struct {
        std::wstring text;
        int pieceKind;
        std::wstring html;
    } cases[] = {
        {L"a b&c<d>", 0, L"a&#160;b&amp;c&lt;d&gt;"},
        {L"x\r\ny", 0, L"x<br/>y"},
        {L"x\ry", 0, L"x<br/>y"},
        {L"x\n\ny\r", 0, L"x<br/><br/>y<br/>"},
        {L"a\tb", 0, L"a\tb"},
        {L"a\x07" L"b\x1f\x7f", 0, L"ab\x7f"},
        {L"  ", 0, L"&#160;&#160;"},
        {std::wstring(L"ab\0cd", 5), 0, L"ab"},
        {L"\xD800\x10FFFF\x4E2D", 0, L"\xD800\x10FFFF\x4E2D"},
        {L"2", 15, L"<sub>2</sub>"},
        {L"n a", 14, L"<sup>n&#160;a</sup>"},
    };
    for (const auto& c : cases) {
        CXEKHtmlText item(L"", 0, 0);
        // The text as it stands, a zero inside included.
        wchar_t* buffer = item.text.Allocate(static_cast<uint32_t>(c.text.size()));
        ASSERT_NE(buffer, nullptr);
        std::copy(c.text.begin(), c.text.end(), buffer);
        item.pieceKind = c.pieceKind;
        int answer = -1;
        EXPECT_EQ(Written(item, nullptr, nullptr, &answer), c.html) << c.html;
        EXPECT_EQ(answer, 1);
    }
    CXEKHtmlText empty(L"", 0, 0);
    int answer = -1;
    Written(empty, nullptr, nullptr, &answer);
    // With no text there is nothing to write, and the answer tells the caller so.
    EXPECT_EQ(answer, 0);
}

TEST(HtmlItemTest, SpansFollowRunsOfOneStyle)
{
    // The IDs matter for the class names: a run whose style equals that of the list's first item
    // gets a bare span, another style is named by its ID.
    CXEKPieceStyle a;
    a.id = 4;
    CXEKPieceStyle b;
    b.id = 9;
    {
        Items items;
        items.Text(L"one", &a);
        items.Text(L"two", &a);
        items.Text(L"three", &a);
        EXPECT_EQ(items.Html(), L"<span>onetwothree</span>");
    }
    {
        Items items;
        items.Text(L"one", &a);
        items.Text(L"two", &b);
        items.Text(L"three", &b);
        // The first run has the list's first style and stays bare; two and three share style 9 and
        // so share one span.
        EXPECT_EQ(items.Html(), L"<span>one</span><span class=\"style9\">twothree</span>");
    }
    {
        // A paragraph end stands alone, and an item without a style opens a
        // bare span.
        Items items;
        items.Text(L"one", &a);
        // Four items that could join around the same style: the paragraph end splits off on both
        // sides, leaving one and next in spans of their own.
        items.Text(L"end", &a)->paragraphEnd = 1;
        items.Text(L"next", &a);
        items.Text(L"loose");
        EXPECT_EQ(items.Html(), L"<span>one</span><span>end</span><span>next</span><span>loose</span>");
    }
    {
        // Breaks have no style: they stand alone in bare spans.
        Items items;
        // Style 9 is the first style of this list, so its spans are bare here, while above the
        // same style was written as a class.
        items.Text(L"a", &b);
        items.Add(new CXEKHtmlBreak(0));
        items.Text(L"b", &b);
        items.Add(new CXEKHtmlPageBreak);
        EXPECT_EQ(items.Html(), L"<span>a</span><span><br/></span><span>b</span>"
                                L"<span><span style=\"page-break-after: always;\"></span></span>");
    }
    {
        // An item that writes nothing leaves no lone tag, and the run it
        // stood in keeps its spans balanced.
        const struct {
            std::vector<const wchar_t*> texts;
            std::wstring html;
        } cases[] = {
            {{L"a", L""}, L"<span>a</span>"},
            {{L"", L"a"}, L"<span>a</span>"},
            {{L"a", L"", L"b"}, L"<span>ab</span>"},
            {{L"", L"a", L"", L"b", L""}, L"<span>ab</span>"},
            {{L"", L""}, L""},
        };
        // The empty text may stand first, in the middle or last; a run made of empty texts only
        // writes no span at all.
        for (const auto& c : cases) {
            Items items;
            for (const wchar_t* text : c.texts)
                items.Text(text, &a);
            EXPECT_EQ(items.Html(), c.html);
        }
    }
    Items none;
    EXPECT_EQ(none.Html(), L"");
    // No items means no record array, so a caller has to expect null and not an array of length
    // zero.
    EXPECT_EQ(XEKComputeRunStates(none.list, nullptr), nullptr);
}

TEST(HtmlItemTest, RunStatesAndHostClassNames)
{
    CXEKPieceStyle a;
    a.id = 4;
    CXEKPieceStyle b;
    b.id = 9;
    // The font splits x and y from z, and the style splits z from w, so each boundary has a single
    // cause.
    Items items;
    items.Text(L"x", &a, 1, 10);
    items.Text(L"y", &a, 1, 10);
    items.Text(L"z", &a, 2, 10); // another font
    items.Text(L"w", &b, 2, 10);
    HostDouble host;
    host.flags = kXEKRunFont;
    // The array comes from new[] and belongs to the caller, hence the array form of unique_ptr.
    std::unique_ptr<XEKRunRecord[]> records(XEKComputeRunStates(items.list, &host));
    ASSERT_NE(records, nullptr);
    const int states[] = {XEKRunFirst, XEKRunLast, XEKRunAlone, XEKRunAlone};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].state, states[i]) << i;
        // The first item's style is repeated in the record of w, although w has style 9 itself.
        // That is what a run's own style is compared with when the class is chosen.
        EXPECT_EQ(records[i].firstStyleID, 4);
        EXPECT_EQ(records[i].flags, kXEKRunFont);
    }

    host.className = L"run";
    // The host's class comes first and the style's is added after it, but only for w, whose style
    // differs from the first.
    EXPECT_EQ(items.Html(&host), L"<span class=\"run\">xy</span><span class=\"run\">z</span>"
                                 L"<span class=\"run style9\">w</span>");
    // One question for each run, not for each item: x and y are asked about once.
    ASSERT_EQ(host.asked.size(), 3u);
    EXPECT_EQ(host.asked[2].fontID, 2);
    EXPECT_EQ(host.asked[2].flags, kXEKRunFont);
    EXPECT_EQ(host.handedOut, host.handedBack);

    // Without a name the style decides; an empty name is handed back too.
    host.className.clear();
    // Now the host answers with an empty string instead of null. The tag must look as if there
    // were no class, yet the string still has to be freed.
    host.emptyName = true;
    // The pass before has already counted three strings, so the counters start again.
    host.handedOut = host.handedBack = 0;
    EXPECT_EQ(items.Html(&host), L"<span>xy</span><span>z</span><span class=\"style9\">w</span>");
    EXPECT_EQ(host.handedOut, 3);
    EXPECT_EQ(host.handedBack, 3);

    // Without flags the host is not asked and runs join whatever their font.
    host.flags = 0;
    host.asked.clear();
    EXPECT_EQ(items.Html(&host), L"<span>xyz</span><span class=\"style9\">w</span>");
    EXPECT_TRUE(host.asked.empty());
}

TEST(HtmlItemTest, LikeRunComparesTheSelectedAttributes)
{
    CXEKPieceStyle s;
    CXEKHtmlText a(L"a", 0, 0);
    a.style = &s;
    a.fontID = 1;
    a.size = 10;
    a.alpha = 1.0f;
    a.drawParamID = 3;
    // Font, size and colour count only when their flag is given; style and paragraph end count
    // even with flags 0. Sizes are equal within a small tolerance: a difference of 0.00005 passes
    // and one of 0.01 does not. Alpha and draw parameter both fall under the colour flag.
    const struct {
        const char* name;
        void (*change)(CXEKHtmlText&);
        int flags;
        bool like;
    } cases[] = {
        {"same", [](CXEKHtmlText&) {}, kXEKRunFont | kXEKRunSize | kXEKRunColor, true},
        {"font ignored", [](CXEKHtmlText& t) { t.fontID = 2; }, kXEKRunSize, true},
        {"font", [](CXEKHtmlText& t) { t.fontID = 2; }, kXEKRunFont, false},
        {"size within tolerance", [](CXEKHtmlText& t) { t.size = 10.00005; }, kXEKRunSize, true},
        {"size", [](CXEKHtmlText& t) { t.size = 10.01; }, kXEKRunSize, false},
        {"alpha", [](CXEKHtmlText& t) { t.alpha = 0.5f; }, kXEKRunColor, false},
        {"draw parameter", [](CXEKHtmlText& t) { t.drawParamID = 4; }, kXEKRunColor, false},
        {"style", [](CXEKHtmlText& t) { t.style = nullptr; }, 0, false},
        {"paragraph end", [](CXEKHtmlText& t) { t.paragraphEnd = 1; }, 0, false},
    };
    for (const auto& c : cases) {
        CXEKHtmlText b(L"b", 0, 0);
        // Both items start out alike, so only the change made next can tell them apart. The first
        // row proves this with the three flags together.
        b.CopyAttributes(&a);
        c.change(b);
        EXPECT_EQ(XEKIsLikeRun(&b, &a, c.flags), c.like) << c.name;
    }
    CXEKHtmlBreak brk(0);
    // Given the same style on purpose, so that only the kind of item separates the break from the
    // text.
    brk.style = &s;
    EXPECT_FALSE(XEKIsLikeRun(&brk, &a, 0));
    // A missing neighbour, as at the end of a list, is never alike.
    EXPECT_FALSE(XEKIsLikeRun(&a, nullptr, 0));
}

TEST(HtmlItemTest, MergeLengthsAndLeaves)
{
    CXEKPieceStyle a;
    CXEKPieceStyle b;
    CXEKHtmlText first(L"ab", 0, 0);
    CXEKHtmlText second(L"cd", 0, 0);
    second.style = &a;
    // An item without a style may take in one that has a style, and takes over that style with the
    // text.
    EXPECT_EQ(first.Merge(&second), 1);
    EXPECT_EQ(first.text, L"abcd");
    EXPECT_EQ(first.style, &a);
    CXEKHtmlText other(L"ef", 0, 0);
    other.style = &b;
    // By now first has style a, so a text in style b is refused.
    EXPECT_EQ(first.Merge(&other), 0);
    CXEKHtmlBreak brk(1);
    // Only text can be merged into text, whatever the styles are.
    EXPECT_EQ(first.Merge(&brk), 0);
    // The newline goes into the text as a character, which is later written as a break; an item
    // that has no text answers 0.
    EXPECT_EQ(first.AppendNewline(), 1);
    EXPECT_EQ(first.text, L"abcd\n");
    EXPECT_EQ(brk.AppendNewline(), 0);
    EXPECT_EQ(brk.GetSoftFlag(), 1);

    XEKHtmlItemList base = {new CXEKHtmlText(L"kanji", 0, 0), new CXEKHtmlBreak(0)};
    XEKHtmlItemList ruby = {new CXEKHtmlText(L"kana", 0, 0)};
    CXEKHtmlRuby group(base, ruby, 0, 0);
    // The base and the ruby text both count, and a break counts as one: 5 + 1 + 4 = 10.
    EXPECT_EQ(group.GetLength(), 10);
    XEKHtmlItemList leaves;
    // The leaves are the same item objects and not copies, base items first and ruby items after
    // them.
    group.CollectLeaves(leaves);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[2], ruby[0]);
    CXEKHtmlIntGroup ints({new CXEKHtmlText(L"12", 0, 0), new CXEKHtmlPageBreak}, 3);
    // A page break has length 0, so only the two digits count.
    EXPECT_EQ(ints.GetLength(), 2);
    EXPECT_EQ(ints.GetKind(), kXEKItemIntGroup);
    CXEKHtmlPageBreak page;
    EXPECT_EQ(page.GetLength(), 0);
    EXPECT_EQ(brk.GetLength(), 1);
}

TEST(HtmlItemTest, RubyAndGroups)
{
    // Alignment 7 is outside the known values and is written as auto, whereas the layout block
    // turns it into 0. Position 5 is written as above in each row.
    const struct {
        int align;
        bool rubyText;
        std::wstring html;
    } cases[] = {
        {0, true,
         L"<span><ruby style=\"ruby-align:center;ruby-position:above;\"><rb><span>base</span></rb>"
         L"<rp>(</rp><rt><span>top</span></rt><rp>)</rp></ruby></span>"},
        {3, false, L"<span><ruby style=\"ruby-align:distribute-letter;ruby-position:above;\"><rb><span>base</span></rb>"
                   L"</ruby></span>"},
        {7, false,
         L"<span><ruby style=\"ruby-align:auto;ruby-position:above;\"><rb><span>base</span></rb></ruby></span>"},
    };
    for (const auto& c : cases) {
        XEKHtmlItemList top;
        // With an empty ruby list the rt element and its rp parentheses are left out together.
        if (c.rubyText)
            top.push_back(new CXEKHtmlText(L"top", 0, 0));
        CXEKHtmlRuby ruby({new CXEKHtmlText(L"base", 0, 0)}, top, c.align, 5);
        int answer = 0;
        EXPECT_EQ(Written(ruby, nullptr, nullptr, &answer), c.html);
        EXPECT_EQ(answer, 1);
    }
    CXEKHtmlCharGroup group({new CXEKHtmlText(L"a", 0, 0), new CXEKHtmlText(L"b", 0, 0)}, 'x');
    // The group adds no markup of its own: its texts are written like a plain list and share one
    // span.
    EXPECT_EQ(Written(group), L"<span>ab</span>");
    CXEKHtmlCharGroup empty({}, 'x');
    int answer = -1;
    EXPECT_EQ(Written(empty, nullptr, nullptr, &answer), L"");
    EXPECT_EQ(answer, 0);
}

// A page with a filled path (object 111) and a video with its file (object
// 120), in a book of millimetre units.
class HtmlImageTest : public ::testing::Test {
protected:
    // The video file is five bytes long, which is the size the host is expected to record later.
    HtmlImageTest()
        : m_book({Page()}, {{L"Pages/Page_0/Res/v.mp4", std::vector<uint8_t>(5, 7)}}),
          m_pages(static_cast<CXEKDoc*>(m_book.Doc()))
    {
        EXPECT_NE(m_book.Page(), nullptr);
        EXPECT_NE(m_pages.GetPageByIndex(1, &m_pageID), nullptr);
    }

    static VelmBookPage Page()
    {
        VelmBookPage page;
        page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 20 20</Rect></Path></Paths>"
                   "<Media><Video ID='12' Type='MP4'><File>v.mp4</File></Video></Media>";
        page.content = "<Layer><PageBlock ID='90'>"
                       "<PageObject ID='111' BaseRef='11' Boundary='10 10 250 120'/>"
                       "<PageObject ID='120' BaseRef='12' Boundary='0 0 100 50'/>"
                       "</PageBlock></Layer>";
        return page;
    }

    // An image with its fields set by hand and no page object behind it, so tests can pair any
    // object ID with any unit ID. Placement and alignment keep their defaults unless the test sets
    // them.
    std::unique_ptr<CXEKHtmlImage> Image(int32_t objectID, int32_t unitID)
    {
        auto image = std::make_unique<CXEKHtmlImage>(m_pageID, static_cast<const CXEKPageObject*>(nullptr));
        image->objectID = objectID;
        image->unitID = unitID;
        // Left, top, right and bottom with the top above the bottom: the width is 260 - 10 = 250
        // and the height 130 - 10 = 120.
        image->box[0] = 10;
        image->box[1] = 130;
        image->box[2] = 260;
        image->box[3] = 10;
        return image;
    }

    VelmOpenedBook m_book;
    CXEKPageHolder m_pages;
    int32_t m_pageID = 0;
};

TEST_F(HtmlImageTest, PlacementAndAlignmentWithoutAHost)
{
    CXEKPieceStyle style;
    style.id = 6;
    // Placement 1 writes a paragraph, 0 a floating span and 2 the bare image, for which alignment
    // has no effect. Alignment 1 is right in both, but 2 is centre in a paragraph and left for a
    // float. The style's class appears only on an aligned paragraph.
    const struct {
        int placement;
        int alignment;
        bool styled;
        std::wstring html;
    } cases[] = {
        {1, 0, true, L"<p><img id=\"image111\"></img></p>"},
        {1, 1, true, L"<p class=\"style6\" style=\"text-align:right\"><img id=\"image111\"></img></p>"},
        {1, 2, false, L"<p style=\"text-align:center\"><img id=\"image111\"></img></p>"},
        {0, 1, true, L"<span style=\"float:right\"><img id=\"image111\"></img></span>"},
        {0, 2, true, L"<span style=\"float:left\"><img id=\"image111\"></img></span>"},
        {2, 1, true, L"<img id=\"image111\"></img>"},
    };
    for (const auto& c : cases) {
        auto image = Image(111, 11);
        image->placement = c.placement;
        image->alignment = c.alignment;
        image->style = c.styled ? &style : nullptr;
        // Without a host no media is saved, so the tag has neither a source nor a size.
        EXPECT_EQ(Written(*image, nullptr, &m_pages), c.html);
    }
}

TEST_F(HtmlImageTest, HostGetsTheMediaAndTheTagItsSize)
{
    HostDouble host;
    auto video = Image(120, 12);
    video->placement = 2;
    // The size is that of the image's box, 250 by 120, and not the 100 by 50 boundary of page
    // object 120.
    EXPECT_EQ(Written(*video, &host, &m_pages),
              L"<img id=\"image120\" style=\"width:250.0mm;height:120.0mm;\" dynsrc=\"media/12.mp4\" start=\"mouseover\" "
              L"loop=\"1\"></img>");
    ASSERT_EQ(host.saved.size(), 1u);
    // A video is stored under its unit's number, so number and ID are both 12; the 5 is the file's
    // length.
    EXPECT_EQ(host.saved[0], L"12/12/" + std::to_wstring(m_pageID) + L":5");
    EXPECT_EQ(host.handedBack, 1);

    // A path is a picture of the page object, drawn into a JPEG image that
    // the host keeps under the object's number, with the unit's ID.
    auto path = Image(111, 11);
    path->placement = 2;
    EXPECT_EQ(Written(*path, &host, &m_pages),
              L"<img id=\"image111\" style=\"width:250.0mm;height:120.0mm;\" src=\"media/111.jpg\"></img>");
    ASSERT_EQ(host.saved.size(), 2u);
    // Searching backwards from position 0 tests for a prefix. The byte count after the colon
    // depends on the JPEG encoder, so it is left open.
    EXPECT_EQ(host.saved[1].rfind(L"111/11/" + std::to_wstring(m_pageID) + L":", 0), 0u) << host.saved[1];
    EXPECT_EQ(host.handedBack, 2);
}

TEST_F(HtmlImageTest, NothingIsWrittenForWhatCannotBeFound)
{
    HostDouble host;
    int answer = -1;
    // Object 111 exists but unit 77 does not, and with a host the unit's media is needed.
    auto missing = Image(111, 77);
    EXPECT_EQ(Written(*missing, &host, &m_pages, &answer), L"");
    EXPECT_EQ(answer, 0);
    auto nothing = Image(0, 0);
    EXPECT_EQ(Written(*nothing, nullptr, &m_pages, &answer), L"");
    EXPECT_EQ(answer, 0);
    // The IDs are good here, but without a page holder there is nowhere to look them up.
    auto noPages = Image(111, 11);
    EXPECT_EQ(Written(*noPages, &host, nullptr, &answer), L"");
    EXPECT_EQ(answer, 0);
    // A block image needs its page.
    auto block = Image(0, 0);
    block->blockID = 90;
    // No page has this ID. The same image with the real page ID is written below, so the page
    // alone makes the difference.
    block->pageID = 4242;
    EXPECT_EQ(Written(*block, nullptr, &m_pages, &answer), L"");
    EXPECT_EQ(answer, 0);
    block->pageID = m_pageID;
    EXPECT_EQ(Written(*block, nullptr, &m_pages, &answer), L"<p><img id=\"image90\"></img></p>");
    EXPECT_EQ(answer, 1);
}

TEST_F(HtmlImageTest, ImagesOfPageObjectsAndBlocksTakeTheirBoxes)
{
    CXEKPage* page = m_pages.GetPage(m_pageID);
    ASSERT_NE(page, nullptr);
    CXEKPageObject* object = page->GetObjectById(111);
    ASSERT_NE(object, nullptr);
    // Built from an object, the image takes its object ID, its unit ID and its boundary as the
    // box; the block ID stays 0.
    CXEKHtmlImage image(m_pageID, static_cast<const CXEKPageObject*>(object));
    EXPECT_EQ(image.objectID, 111);
    EXPECT_EQ(image.unitID, 11);
    EXPECT_EQ(image.blockID, 0);
    EXPECT_DOUBLE_EQ(image.box[2] - image.box[0], object->GetBoundary().right - object->GetBoundary().left);
    // An image counts as a single character, which is also its share of the character map.
    EXPECT_EQ(image.GetLength(), 1);

    CXEKPageBlock loose;
    loose.id = 5;
    // A block without the reflow flag doesn't make a block image: its ID is not taken over.
    CXEKHtmlImage notABlockImage(m_pageID, &loose);
    EXPECT_EQ(notABlockImage.blockID, 0);
    // The same block with the flag set, so the flag alone decides.
    loose.flag = CXEKPageBlock::kReflowAsBlock;
    CXEKHtmlImage blockImage(m_pageID, &loose);
    EXPECT_EQ(blockImage.blockID, 5);
    EXPECT_EQ(blockImage.objectID, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

// Text object 101 of two lines, object 102 of one line at twice the size,
// 103 the same text drawn again where 102 is, and a path 111.
class HtmlItemBuildTest : public ::testing::Test {
protected:
    // The page pointer belongs to the page holder and is fetched by the ID that GetPageByIndex
    // fills in, so that call has to come first.
    HtmlItemBuildTest() : m_book({Page()}), m_pages(static_cast<CXEKDoc*>(m_book.Doc()))
    {
        EXPECT_NE(m_book.Page(), nullptr);
        EXPECT_NE(m_pages.GetPageByIndex(1, &m_pageID), nullptr);
        m_page = m_pages.GetPage(m_pageID);
        EXPECT_NE(m_page, nullptr);
        // Runs are measured by the first drawing; the joined reading needs
        // their boxes.
        EXPECT_EQ(m_page->EnsureLevel(3), 0);
    }

    // Objects 102 and 103 share text 6 and the same matrix, so they cover each other exactly. The
    // matrix doubles the size of 10 to 20. Text 5 has two TextCode elements, which are the two
    // lines of object 101.
    static VelmBookPage Page()
    {
        VelmBookPage page;
        page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>"
                   "<DrawParams><DrawParam ID='4'><Width>2</Width></DrawParam></DrawParams>"
                   "<Texts><Text ID='5' Font='3' Size='10'><TextCode x='10' y='20' CharDistance='4'>Hello world"
                   "</TextCode><TextCode x='10' y='40' CharDistance='4'>second line</TextCode></Text>"
                   "<Text ID='6' Font='3' Size='10'><TextCode x='10' y='60' CharDistance='4'>third</TextCode></Text>"
                   "</Texts><Paths><Path ID='11' Fill='true'><Rect>0 0 20 20</Rect></Path></Paths>";
        page.content = "<Layer><PageBlock ID='90'>"
                       "<PageObject ID='101' BaseRef='5'/>"
                       "<PageObject ID='102' BaseRef='6' DrawParam='4' CTM='2 0 0 2 0 0'/>"
                       "<PageObject ID='103' BaseRef='6' DrawParam='4' CTM='2 0 0 2 0 0'/>"
                       "<PageObject ID='111' BaseRef='11' CTM='1 0 0 1 100 150'/>"
                       "</PageBlock></Layer>";
        return page;
    }

    // Keeps the order of the IDs; styles passed to the builder are matched to the objects by
    // position in this list.
    std::vector<CXEKNode*> Objects(std::initializer_list<int32_t> ids)
    {
        std::vector<CXEKNode*> out;
        for (int32_t id : ids)
            out.push_back(m_page->GetObjectById(id));
        return out;
    }

    // The kind is checked before the cast, because only a text item has a text member.
    static std::wstring TextOf(const CXEKHtmlItem* item)
    {
        return item->GetKind() == kXEKItemText ? static_cast<const CXEKHtmlText*>(item)->text.GetString() : L"<image>";
    }

    VelmOpenedBook m_book;
    CXEKPageHolder m_pages;
    int32_t m_pageID = 0;
    CXEKPage* m_page = nullptr;
};

TEST_F(HtmlItemBuildTest, PlainMethodMakesAnItemPerObjectAndMapsEveryCharacter)
{
    CXEKPieceStyle a;
    CXEKPieceStyle b;
    Items items;
    XEKCharMap map;
    // The two false arguments choose the plain method and no parentheses. The styles run parallel
    // to the objects, and the null one leaves object 102 without a style.
    XEKBuildItemsFromObjects(Objects({101, 111, 102, 103}), {&a, &b, nullptr, &a}, m_pageID, false, false, items.list,
                             &map);
    ASSERT_EQ(items.list.size(), 4u);
    const std::wstring first = TextOf(items.list[0]);
    EXPECT_NE(first.find(L"Hello"), std::wstring::npos);
    EXPECT_NE(first.find(L"line"), std::wstring::npos);
    EXPECT_EQ(items.list[0]->style, &a);
    // The path flushed nothing yet: texts before it come first.
    EXPECT_EQ(items.list[1]->GetKind(), kXEKItemImage);
    EXPECT_EQ(static_cast<CXEKHtmlImage*>(items.list[1])->objectID, 111);
    EXPECT_EQ(items.list[1]->style, &b);
    EXPECT_EQ(TextOf(items.list[2]), L"third");
    // The plain method does not look for duplicates, so object 103 gives its text a second time.
    EXPECT_EQ(TextOf(items.list[3]), L"third");
    EXPECT_EQ(items.list[3]->style, &a);

    // One entry for each character of the first text, one for the image, and five for each third.
    ASSERT_EQ(map.size(), first.size() + 1 + 5 + 5);
    EXPECT_EQ(map[0].objectID, 101);
    const size_t second = first.find(L"second");
    ASSERT_NE(second, std::wstring::npos);
    EXPECT_EQ(map[second].line, 1);
    EXPECT_EQ(map[second].index, 0);
    // The image's single entry follows the last character of object 101, and the text of object
    // 102 begins right after it.
    EXPECT_EQ(map[first.size()].objectID, 111);
    EXPECT_EQ(map[first.size() + 1].objectID, 102);
    EXPECT_EQ(map.back().objectID, 103);
    EXPECT_EQ(map.back().index, 4);
}

TEST_F(HtmlItemBuildTest, JoinedMethodReadsADuplicateOnce)
{
    Items items;
    XEKCharMap map;
    // The joined method is chosen by the first true; the style list may be empty.
    XEKBuildItemsFromObjects(Objects({101, 102, 103}), {}, m_pageID, true, false, items.list, &map);
    ASSERT_EQ(items.list.size(), 2u);
    EXPECT_NE(TextOf(items.list[0]).find(L"second line"), std::wstring::npos);
    EXPECT_EQ(TextOf(items.list[1]).find(L"third"), 0u);
    // The map must stay in step with the items: as many entries as there are characters, also
    // after the duplicate is dropped.
    size_t characters = 0;
    for (const CXEKHtmlItem* item : items.list)
        characters += TextOf(item).size();
    EXPECT_EQ(map.size(), characters);
    // The duplicate leaves no trace in the map either; the characters of third lead to object 102.
    for (const XEKCharMapEntry& entry : map)
        EXPECT_NE(entry.objectID, 103);
}

TEST_F(HtmlItemBuildTest, ParenthesesWrapTheRunOfTextObjects)
{
    Items items;
    XEKCharMap map;
    XEKBuildItemsFromObjects(Objects({102, 103}), {}, m_pageID, false, true, items.list, &map);
    ASSERT_EQ(items.list.size(), 2u);
    EXPECT_EQ(TextOf(items.list[0]), L"(third");
    EXPECT_EQ(TextOf(items.list[1]), L"third)");
    // Five letters and one parenthesis for each object: 2 * 6 = 12 entries.
    ASSERT_EQ(map.size(), 12u);
    EXPECT_EQ(map[0].objectID, 102);
    // A parenthesis is in no object, so it borrows the place of the letter beside it: the opening
    // one that of the first letter, the closing one that of the last.
    EXPECT_EQ(map[0].index, 0);
    EXPECT_EQ(map[11].objectID, 103);
    EXPECT_EQ(map[11].index, 4);
}

TEST_F(HtmlItemBuildTest, TextItemsTakeTheirObjectsAttributes)
{
    Items items;
    // The ligature U+FB01 is taken apart into f and i and the line break is removed, which leaves
    // findit.
    XEKMakeTextItem(L"\xFB01nd\r\nit", m_pageID, m_page->GetObjectById(102), nullptr, items.list);
    // Nothing remains once the line break is gone, so no item is added and the list stays at one.
    XEKMakeTextItem(L"\r\n", m_pageID, m_page->GetObjectById(102), nullptr, items.list);
    ASSERT_EQ(items.list.size(), 1u);
    const auto& text = *static_cast<CXEKHtmlText*>(items.list[0]);
    EXPECT_EQ(text.text, L"findit");
    EXPECT_EQ(text.pageID, m_pageID);
    EXPECT_EQ(text.fontID, 3);
    EXPECT_EQ(text.drawParamID, 4);
    // The text's size of 10 times the scale of 2 in the object's matrix.
    EXPECT_DOUBLE_EQ(text.size, 20.0);
    EXPECT_FLOAT_EQ(text.alpha, 1.0f);

    CXEKHtmlText path(L"x", 0, 0);
    // A path has no font, so the font ID and size stay at 0 although the call is allowed.
    path.SetAttributesFromObject(m_pageID, m_page->GetObjectById(111));
    EXPECT_EQ(path.fontID, 0);
    EXPECT_EQ(path.size, 0.0);
}

TEST_F(HtmlItemBuildTest, TextOfABlockImage)
{
    CXEKHtmlImage image(m_pageID, static_cast<const CXEKPageObject*>(nullptr));
    image.blockID = 90;
    CWideString text;
    CXEKHtmlImage::GetText(text, image, &m_pages);
    const std::wstring read = text.GetString();
    EXPECT_NE(read.find(L"Hello"), std::wstring::npos);
    // The first and the last place of third are the same, so the duplicate object 103 was not read
    // again.
    EXPECT_EQ(read.find(L"third"), read.rfind(L"third"));
    CWideString none;
    // Without a page holder, or with a page ID it doesn't know, the text is left empty.
    CXEKHtmlImage::GetText(none, image, nullptr);
    EXPECT_TRUE(none.IsEmpty());
    image.pageID = 4242;
    CXEKHtmlImage::GetText(none, image, &m_pages);
    EXPECT_TRUE(none.IsEmpty());
}

}  // namespace

}  // namespace ORVIA_UNITY_ID
