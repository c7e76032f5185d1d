// Reflow items and the style table from the input: the items written as HTML
// (their spans balanced), the styles as CSS, and the items laid out once
// through the layout context's item callback into a 100 x 100 page, every
// size, margin and image box that reaches the layout finite and bounded.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/IXEKHtmlHost.h"
#include "Engine/VELM/Structure/LayoutContext.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ReflowItemsDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

// Limits the top level only: items folded into a ruby or a group leave the list and make room for
// more.
constexpr size_t kMaxItems = 256;
constexpr size_t kMaxStyles = 32;
constexpr size_t kMaxText = 64;
constexpr size_t kMaxFontName = 16;

// Stands in for the HTML writer's host and keeps a balance of the class names it hands out and
// gets back. CheckHtml asks for that balance after writing, so a name lost or freed twice shows up
// even without a memory checker.
class FuzzHost final : public IXEKHtmlHost {
public:
    explicit FuzzHost(int flags) : m_flags(flags) {}
    int GetRunFlags() override { return m_flags; }
    double GetImageScale() override { return 2.0; }
    wchar_t* SaveImage(int32_t, int32_t, int32_t, const XEKFileData*) override { return nullptr; }
    wchar_t* GetRunClassName(const XEKRunDescription* run) override
    {
        FUZZ_CHECK(run != nullptr);
        // Every other run gets a name, some of them empty.
        if ((run->fontID & 1) != 0)
            return nullptr;
        ++m_out;
        // An odd fontID gets null and is not counted; 2 gives "rx" and 4 gives "r". The array form
        // of new matches the delete[] in FreeString.
        auto* name = new wchar_t[3]{L'r', run->fontID % 4 == 0 ? L'\0' : L'x', L'\0'};
        return name;
    }
    void FreeString(wchar_t* text) override
    {
        // Counted for null too, so a writer that returns the null it got for an odd fontID upsets
        // the balance.
        ++m_back;
        delete[] text;
    }
    int GetAnchors(int32_t, XEKHtmlAnchor**, int32_t*) override { return 0; }
    void FreeAnchors(XEKHtmlAnchor*, int32_t) override {}
    bool Balanced() const { return m_out == m_back; }

private:
    int m_flags;
    int m_out = 0;
    int m_back = 0;
};

// The first byte after the ID is a mask of the records that follow, read in the fixed order of the
// blocks below. Moving a read changes what the saved inputs mean. ReadItems puts the new style
// into the table.
CXEKPieceStyle* ReadStyle(FuzzInput& input)
{
    auto* style = new CXEKPieceStyle;
    style->id = input.U16();
    const uint8_t records = input.Byte();
    if (records & kReflowStyleText) {
        style->text = new XEKStyleText;
        // The signed cast lets negative alignments through: byte 255 becomes -1.
        style->text->align = static_cast<int8_t>(input.Byte());
        style->text->indent = ReflowDouble(input);
        style->text->lineGap = ReflowDouble(input);
        style->text->paraSpacing = ReflowDouble(input);
        const uint32_t argb = input.U32();
        // Alpha is the top byte: 0x80FF0010 gives alpha 128, red 255, green 0 and blue 16.
        style->text->color.SetARGB(argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
    }
    if (records & kReflowStyleFont) {
        XEKPieceStyleFont font;
        std::wstring name;
        // The remainder keeps the length between 0 and 16: byte 20 gives 3.
        const size_t length = input.Byte() % (kMaxFontName + 1);
        for (size_t i = 0; i < length; ++i)
            name += static_cast<wchar_t>(input.Byte());
        font.name = name.c_str();
        font.size = ReflowDouble(input);
        font.encoding = L"";
        font.style = input.Byte() & 1;
        font.weight = input.Byte() & 1;
        style->AddFont(font);
    }
    if (records & kReflowStyleMargin) {
        style->margin = new XEKStyleMargin;
        style->margin->left = ReflowDouble(input);
        style->margin->right = ReflowDouble(input);
        style->margin->top = ReflowDouble(input);
        style->margin->bottom = ReflowDouble(input);
    }
    if (records & kReflowStyleBackground) {
        const uint32_t argb = input.U32();
        CColorValue color;
        color.SetARGB(argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
        style->SetBackground(color, nullptr);
    }
    return style;
}

CXEKPieceStyle* PickStyle(CXEKStyleTable& table, uint8_t index)
{
    const int count = table.GetStyleCount();
    // Index 0 means no style, and others count from 1 and wrap: with 3 styles, index 5 gives (5 -
    // 1) % 3 = 1. The test for an empty table comes first because the remainder by zero is
    // undefined.
    return count == 0 || index == 0 ? nullptr : table.GetStyleAt((index - 1) % count);
}

// The last n items of the list, taken out in order.
XEKHtmlItemList TakeLast(XEKHtmlItemList& items, size_t n)
{
    // Clamped so that the iterator below cannot go before the start of the list: asking for 3 of 2
    // items takes both.
    n = n < items.size() ? n : items.size();
    XEKHtmlItemList taken(items.end() - static_cast<std::ptrdiff_t>(n), items.end());
    // Drops the pointers without deleting the items, which now belong to the caller through the
    // copy made above.
    items.resize(items.size() - n);
    return taken;
}

void ReadItems(FuzzInput& input, CXEKStyleTable& table, XEKHtmlItemList& items)
{
    // Each pass reads at least the operation byte, so the loop ends with the input or at the item
    // limit.
    while (input.Left() > 0 && items.size() < kMaxItems) {
        switch (input.Byte() % kReflowOpCount) {
        case kReflowOpStyle:
            // With the table full, the style's bytes are not read, and the next one is taken as an
            // operation.
            if (table.GetStyleCount() < static_cast<int>(kMaxStyles))
                table.pieceStyle->push_back(ReadStyle(input));
            break;
        case kReflowOpText: {
            std::wstring text;
            const size_t length = input.Byte() % (kMaxText + 1);
            // Any 16-bit unit may come in, nulls and lone surrogates included; CheckHtml later
            // asks that no null reaches the HTML.
            for (size_t i = 0; i < length; ++i)
                text += static_cast<wchar_t>(input.U16());
            auto* item = new CXEKHtmlText(L"", 0, 0);
            // If no buffer is given, the item keeps the empty text it was made with.
            if (wchar_t* buffer = item->text.Allocate(static_cast<uint32_t>(text.size())))
                text.copy(buffer, text.size());
            item->pieceKind = input.Byte();
            // The item keeps a plain pointer to the style. Later styles may move the table's
            // vector, but not the style objects it points to.
            item->style = PickStyle(table, input.Byte());
            const uint8_t flags = input.Byte();
            item->softFlag = flags & 1;
            item->paragraphEnd = (flags >> 1) & 1;
            item->size = ReflowDouble(input);
            item->fontID = input.Byte();
            item->pageID = 1;
            items.push_back(item);
            break;
        }
        case kReflowOpBreak:
            items.push_back(new CXEKHtmlBreak(input.Byte() & 1));
            break;
        case kReflowOpPageBreak:
            items.push_back(new CXEKHtmlPageBreak);
            break;
        case kReflowOpImage: {
            // The typed null selects the constructor that takes a page object.
            auto* image = new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr));
            image->objectID = input.U16();
            image->unitID = image->objectID;
            // The sides are read one by one and not put in order, so a box may be inverted; LayOut
            // checks what becomes of it.
            for (double& side : image->box)
                side = ReflowDouble(input);
            image->placement = input.Byte() % 4;
            image->alignment = input.Byte() % 4;
            image->style = PickStyle(table, input.Byte());
            image->pieceKind = input.Byte();
            items.push_back(image);
            break;
        }
        case kReflowOpRuby: {
            const size_t base = input.Byte() % 4;
            const size_t ruby = input.Byte() % 4;
            const int32_t align = input.Byte() % 6;
            const int32_t position = input.Byte() % 3;
            // The ruby items are taken first because they are last in the list. With A B C D, base
            // 2 and ruby 1, the ruby is D, the base is B C, and the list ends as A and the new
            // item. Either part may be empty.
            XEKHtmlItemList rubyItems = TakeLast(items, ruby);
            XEKHtmlItemList baseItems = TakeLast(items, base);
            items.push_back(new CXEKHtmlRuby(baseItems, rubyItems, align, position));
            break;
        }
        case kReflowOpIntGroup: {
            // The children leave the list here, so the final delete loop reaches them only through
            // the group.
            XEKHtmlItemList children = TakeLast(items, input.Byte() % 4);
            items.push_back(new CXEKHtmlIntGroup(children, input.Byte()));
            break;
        }
        case kReflowOpCharGroup: {
            XEKHtmlItemList children = TakeLast(items, input.Byte() % 4);
            items.push_back(new CXEKHtmlCharGroup(children, input.Byte()));
            break;
        }
        case kReflowOpMerge:
            // Only the last item has to be text; the one before may be of any kind. A nonzero
            // Merge means it took the text over, so the last item is deleted and removed; on zero
            // both stay.
            if (items.size() >= 2 && items.back()->GetKind() == kXEKItemText &&
                items[items.size() - 2]->Merge(items.back()) != 0) {
                delete items.back();
                items.pop_back();
            }
            break;
        }
    }
}

size_t Count(const std::wstring& text, const std::wstring& what)
{
    size_t count = 0;
    // The opening pattern does not match inside a closing tag, because of the slash, so the two
    // counts in CheckHtml stay separate.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

void CheckHtml(const XEKHtmlItemList& items, uint8_t drive)
{
    FuzzHost host(drive >> 4);
    IXEKHtmlHost* used = (drive & kReflowDriveHost) != 0 ? &host : nullptr;
    CWideString out;
    XEKWriteItemList(nullptr, items, out, used);
    // Built with the explicit length: from the pointer alone the copy would end at the first null,
    // and the search for one below could not find it.
    const std::wstring html(out.GetString(), static_cast<size_t>(out.GetLength()));
    FUZZ_CHECK(Count(html, L"<span") == Count(html, L"</span>"));
    FUZZ_CHECK(html.find(L'\0') == std::wstring::npos);
    FUZZ_CHECK(host.Balanced());
    for (CXEKHtmlItem* item : items) {
        FUZZ_CHECK(item->GetLength() >= 0);
        // The leaves are only looked up and not deleted here; the items stay with the entry
        // function.
        XEKHtmlItemList leaves;
        item->CollectLeaves(leaves);
    }
}

void CheckCss(const CXEKStyleTable& table)
{
    // The starting text shows whether a failed WriteCSS touched its output: on a nonzero code it
    // must still be there. GetCSS has to succeed in either case.
    CWideString css(L"kept");
    const int written = table.WriteCSS(css);
    FUZZ_CHECK(written == 0 || css == L"kept");
    wchar_t* copy = nullptr;
    FUZZ_CHECK(table.GetCSS(&copy) == 0 && copy != nullptr);
    table.FreeCSS(copy);
}

// Both ends are included, so 100 within 100 passes; NaN and infinities fail at isfinite.
bool Bounded(double value, double limit) { return std::isfinite(value) && value >= 0 && value <= limit; }

// With a count of 0 the array is not touched, so runs may then be null.
void CheckRuns(const XEKLayoutRun* runs, int count)
{
    FUZZ_CHECK(count >= 0);
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(std::isfinite(runs[i].dFontSize));
        for (double margin : runs[i].margins)
            FUZZ_CHECK(Bounded(margin, kXEKMaxDeviceLength));
    }
}

// Sets up the page, then pulls records one at a time as the layout would. The start index comes
// straight from the input and may lie beyond the last item.
void LayOut(CXEKDocContext& context, const XEKHtmlItemList& items, int32_t start)
{
    CXEKLayoutContext layout(&context);
    layout.SetDpi(96);
    layout.SetScale(1.0);
    layout.SetLayoutSize(100, 100);
    layout.Reset(nullptr, &items, start);
    StreamLayoutItem record;
    // Allows one call more than there are items, the extra one for the 0 that ends the list; the
    // bound also stops a callback that never returns it.
    for (size_t calls = 0; calls <= items.size(); ++calls) {
        if (CXEKLayoutContext::NextItem(&layout, &record) == 0)
            break;
        FUZZ_CHECK(std::isfinite(record.dFontSize));
        FUZZ_CHECK(std::isfinite(record.dScriptSize));
        for (double margin : record.margins)
            FUZZ_CHECK(Bounded(margin, kXEKMaxDeviceLength));
        if (record.nKind == kItemObject) {
            // An image never comes out larger than the page.
            FUZZ_CHECK(std::isfinite(record.box.X0) && std::isfinite(record.box.X1));
            FUZZ_CHECK(std::isfinite(record.box.Y0) && std::isfinite(record.box.Y1));
            // The limit is the 100 given to SetLayoutSize, so the two must change together.
            FUZZ_CHECK(Bounded(SideLength(record.box.X0, record.box.X1), 100.0));
            FUZZ_CHECK(Bounded(SideLength(record.box.Y0, record.box.Y1), 100.0));
        }
        if (record.nKind == kItemRuby && record.pNested != nullptr) {
            // The cast holds only for ruby records, hence the test of the kind before it.
            const auto* ruby = static_cast<const XEKRubyLayoutBlock*>(record.pNested);
            CheckRuns(ruby->pBase, ruby->nBaseCount);
            CheckRuns(ruby->pText, ruby->nTextCount);
        }
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // These reads form the fixed head of an input, and their order is its format; whatever is left
    // becomes styles and items.
    const uint8_t drive = input.Byte();
    const int32_t start = input.U16();
    const int8_t flags = static_cast<int8_t>(input.Byte());
    const double sizeLimit = ReflowDouble(input);
    const double unit = ReflowDouble(input);

    CXEKDocContext context(L"/tmp");
    context.SetUnit(unit);
    CXEKStyleTable table(nullptr, L"/Doc_0/StyleTable.xml");
    table.SetContext(&context);
    // Needed before ReadItems, which appends to this vector.
    table.pieceStyle = new std::vector<CXEKPieceStyle*>;
    table.SetFlags(flags);
    table.SetSizeLimit(sizeLimit, 1);

    XEKHtmlItemList items;
    ReadItems(input, table, items);
    if (!items.empty())
        FuzzGatePassed();

    CheckHtml(items, drive);
    CheckCss(table);
    if ((drive & kReflowDriveLayout) != 0) {
        // Without a current table the layout is tried on the same items, which still hold their
        // own style pointers.
        if ((drive & kReflowDriveNoTable) == 0)
            context.SetCurrentStyleTable(&table);
        LayOut(context, items, start);
    }
    // Runs while the table still exists, since the items point to its styles; ruby and group items
    // answer for their children.
    for (CXEKHtmlItem* item : items)
        delete item;
    return 0;
}

}  // namespace ORVIA_UNITY_ID
