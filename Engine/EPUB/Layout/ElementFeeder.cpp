/*
 * Streams a list of content items to the block processor as text elements, one per call of the
 * FeedElement callback. Init sets the list and restarts the character numbering; the calls then
 * hand out a float placeholder, pictures, stretches of text and ruby groups until the items run
 * out. Text is cut where the character-set class or the small-caps case changes, and a ruby is
 * collected whole before its groups are fed. Outside counting mode run records are kept, so that
 * RunOf can lead from a character number back to the item, font and link.
 */
#include "Engine/EPUB/Layout/ElementFeeder.h"

#include <algorithm>
#include <cmath>

#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Layout/TextRuns.h"
#include "Engine/EPUB/Style/ContentRecords.h"

namespace {

// Text that shows nothing in any font: blanks and line ends.
bool IsBlank(const wchar_t* text, int length)
{
    // A null text counts as blank, so an element without text is not reported as text that lacks a
    // font.
    for (int i = 0; text != nullptr && i < length; ++i)
        if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\r' && text[i] != L'\n' && text[i] != 0xA0)
            return false;
    return true;
}

} // namespace

namespace {

// A divisor: lowercase letters in small caps go from 12 px to 10 px. Subscripts and superscripts
// are reduced by the same factor.
constexpr double kSmallCapsFactor = 1.2;
// Also a divisor: an unordered list's marker at 14.4 px is set at 10 px.
constexpr double kBulletFactor = 1.44;
// Keyword ids of the style.
constexpr int kFeederItalic = 2;
constexpr int kOblique = 3;
// The weight must exceed this value, so 400 itself stays regular.
constexpr int kBoldAbove = 400;
constexpr int kFeederSmallCaps = 2;
constexpr int kFeederAlignRight = 2;
constexpr int kFeederAlignCenter = 3;
constexpr int kAlignJustify = 4;
constexpr int kFeederFloatLeft = 7;
constexpr int kFeederFloatRight = 8;
// ruby-align ids: left, right, distribute-letter, distribute-space.
constexpr int kRubyAlignLeft = 2;
constexpr int kRubyAlignRight = 4;
constexpr int kRubyAlignDistributeLetter = 5;
constexpr int kRubyAlignDistributeSpace = 6;
// Tag ids of the ruby parts.
constexpr int kTagRt = 111;
constexpr int kTagRb = 112;
constexpr int kTagRp = 113;
constexpr int kTagRtc = 114;
constexpr int kTagRbc = 115;

// One shared default element, copied over the caller's element so that no field of an earlier
// element survives into the next.
const EPKTextElement& DefaultElement()
{
    static const EPKTextElement defaults;
    return defaults;
}

// Small caps reduce only a to z; an accented lowercase letter counts as not lower and keeps the
// full size.
bool IsLowerAscii(wchar_t c) { return c >= L'a' && c <= L'z'; }

// Elements of the processor take alignment 0 left, 1 right, 2 centre, 3
// justify; the style's ids run one above.
int ElementAlignment(int styleAlign)
{
    switch (styleAlign) {
    case kFeederAlignRight:
    case kFeederAlignCenter:
    case kAlignJustify:
        return styleAlign - 1;
    default:
        return 0;
    }
}

// Null when the item carries no data or data of another type, so callers must test the result.
const EPKTextData* TextData(const EPKContentItem& item) { return dynamic_cast<const EPKTextData*>(item.data.get()); }

} // namespace

// The list and the placeholder are kept as pointers and must outlive the feeding. Clearing
// m_rubies frees the ruby runs that elements fed earlier still point to, so call this only when
// nothing reads those elements any more.
void CEPKElementFeeder::Init(const std::vector<int>* items, const __MP_BOX& box, bool embeddedFonts,
                             EPKFloatRecord* placeholder)
{
    m_items = items;
    m_box = box;
    m_embeddedFonts = embeddedFonts;
    m_placeholder = placeholder;
    m_ruby = nullptr;
    m_rubies.clear();
    m_itemIndex = 0;
    m_offset = 0;
    m_counter = 0;
    m_lastFont = FontState();
    m_runIndex.clear();
    m_runs.clear();
}

// Plain callback entry: the feeder comes back as an untyped pointer and must really be a
// CEPKElementFeeder. Null arguments get 0, the same answer as the end of the items.
int CEPKElementFeeder::FeedElement(void* feeder, StreamLayoutItem* element)
{
    if (feeder == nullptr || element == nullptr)
        return 0;
    return static_cast<CEPKElementFeeder*>(feeder)->Feed(*element);
}

// Looks the character up in m_runIndex, which holds a run number per character. Null for a number
// out of range and for a character without a run, such as a float placeholder. The pointer must
// not be kept across Init, which clears the records.
const EPKRunRecord* CEPKElementFeeder::RunOf(int character) const
{
    if (character < 0 || static_cast<size_t>(character) >= m_runIndex.size())
        return nullptr;
    const int run = m_runIndex[static_cast<size_t>(character)];
    return run < 0 ? nullptr : &m_runs[static_cast<size_t>(run)];
}

// Answers 1 with the element filled, or 0 when nothing is left. It is called again and again; the
// position is held in m_itemIndex, m_offset within a text, and m_ruby while ruby groups wait.
int CEPKElementFeeder::Feed(EPKTextElement& element)
{
    element = DefaultElement();
    if (m_items == nullptr)
        return 0;
    // CollectRuby has already moved m_itemIndex past the ruby, so a ruby at the end of the list
    // still has groups to feed although the index is at the end.
    if (m_ruby == nullptr && m_itemIndex >= m_items->size())
        return 0;
    // The placeholder comes before the first item and gets one chance: it is forgotten even when
    // it is too small to be emitted.
    if (m_placeholder != nullptr) {
        const bool emitted = FeedPlaceholder(element);
        m_placeholder = nullptr;
        if (emitted)
            return 1;
        element = DefaultElement();
    }
    for (;;) {
        if (m_ruby != nullptr) {
            if (m_ruby->next < m_ruby->groups.size()) {
                element.nTextPosition = m_counter;
                element.box = m_box;
                FeedRubyGroup(element);
                return 1;
            }
            // All groups are out, or the ruby had none; go on with the item after it. The context
            // itself stays in m_rubies because fed elements point into it.
            m_ruby = nullptr;
            if (m_itemIndex >= m_items->size())
                return 0;
        }
        const int index = (*m_items)[m_itemIndex];
        const EPKContentItem* item = m_owner->Item(index);
        if (item != nullptr && item->type == EPKItemType::kRubyStart) {
            CollectRuby(static_cast<int>(m_itemIndex));
            // Nothing is fed yet: the next pass serves the first group, or drops the ruby if it
            // has no groups.
            continue;
        }
        element.nTextPosition = m_counter;
        element.box = m_box;
        if (item != nullptr && (item->type == EPKItemType::kPicture || item->type == EPKItemType::kSvgPicture)) {
            FeedPicture(element, *item, index);
            ++m_itemIndex;
            return 1;
        }
        // A missing item still yields an element, the default one with position and box, since
        // answering 0 would read as the end of the list.
        if (item == nullptr) {
            ++m_itemIndex;
            return 1;
        }
        FeedText(element, *item, index);
        // FeedText sets the offset back to 0 once the item is used up; any other value means that
        // the next call goes on in the same item.
        if (m_offset == 0)
            ++m_itemIndex;
        return 1;
    }
}

bool CEPKElementFeeder::FeedPlaceholder(EPKTextElement& element)
{
    const EPKFloatRecord& f = *m_placeholder;
    // Written as a negated test so that a NaN size is refused along with sizes below one pixel.
    if (!(f.placeholderWidth >= 1 && f.placeholderHeight >= 1))
        return false;
    element.nTextPosition = m_counter;
    element.nKind = EPKElementKind::kInlineBox;
    element.nBlockAlignment = f.right ? 1 : 0;
    element.nPlacement = kPlacementFloat;
    element.nBaselineMode = 1;
    element.box = {0, 0, f.placeholderWidth, f.placeholderHeight};
    UseLastFont(element);
    element.nAlignment = element.nBlockAlignment;
    // The placeholder takes one character number but adds no run, so RunOf answers null for it.
    ++m_counter;
    return true;
}

// Gives elements without text of their own the font of the text fed last. Before any text the host
// is asked once for a font without a style, and the answer is remembered as the last font.
void CEPKElementFeeder::UseLastFont(EPKTextElement& element)
{
    if (!m_lastFont.valid) {
        int fontId = 0;
        LookUpFont(nullptr, 0, m_lastFont.fields, fontId);
        m_lastFont.size = m_owner->Lengths().DefaultFontSizePx();
        m_lastFont.valid = true;
    }
    element.nFontRefKind = m_lastFont.fields.refKind;
    element.pFont = m_lastFont.fields.font;
    element.nFontHandle = m_lastFont.fields.handle;
    element.dFontSize = m_lastFont.size;
    element.nStyle = m_lastFont.italic;
    element.nWeight = m_lastFont.bold;
    element.bLowered = m_lastFont.subscript;
    element.bRaised = m_lastFont.superscript;
    element.dScriptSize = m_lastFont.reduced;
}

// Without a host the id is 0 and the fields stay as the caller set them.
void CEPKElementFeeder::LookUpFont(const CEPKStyle* style, int charset, EPKFontFields& fields, int& fontId) const
{
    CEPKBookHost* host = m_owner->Book().host;
    fontId = host != nullptr ? host->GetFont(fields, style, charset, m_embeddedFonts) : 0;
}

// Appends the record and writes its number into m_runIndex for each character it covers. With
// run.first 5 and length 3 the index grows to at least 8 entries, 5 to 7 hold the new number, and
// entries skipped on the way hold -1.
void CEPKElementFeeder::AddRun(const EPKRunRecord& run)
{
    if (m_owner->CountingMode())
        return;
    const int id = static_cast<int>(m_runs.size());
    m_runs.push_back(run);
    const size_t end = static_cast<size_t>(run.first) + static_cast<size_t>(std::max(run.length, 0));
    if (end > m_runIndex.size()) {
        // Grown in steps, so a run of many short elements does not
        // reallocate for each.
        if (end > m_runIndex.capacity())
            m_runIndex.reserve(std::max(end, m_runIndex.capacity() + 256));
        m_runIndex.resize(end, -1);
    }
    std::fill(m_runIndex.begin() + run.first, m_runIndex.begin() + static_cast<std::ptrdiff_t>(end), id);
}

// A link with a resource is internal: the host is told of it and the run keeps the link record.
// Otherwise the run keeps only a pointer to the target string, which belongs to the link, so the
// content must outlive the run.
void CEPKElementFeeder::ResolveLink(const EPKContentItem& item, EPKRunRecord& run) const
{
    if (m_owner->CountingMode())
        return;
    const EPKTextData* data = TextData(item);
    if (data == nullptr || !data->link)
        return;
    const EPKLinkRef* link = data->link.get();
    if (link->resource != nullptr) {
        if (CEPKBookHost* host = m_owner->Book().host)
            host->AddLink(link, 1, m_owner->CurrentChapter());
        run.internalLink = link;
    } else {
        run.externalLink = link->target.GetStringOrNull();
    }
}

// Fills alignment, first-line indent and line spacing. For each the book's paragraph setting wins
// if its mask bit is set, then the item's style, then a default. Indent and spacing are multiples
// of the font size, not pixels.
void CEPKElementFeeder::ParagraphAttributes(EPKTextElement& element, const EPKContentItem& item, double fontSize) const
{
    const __EKPARAGRAPHSTYLE& book = m_owner->ParagraphStyle();
    const CEPKStyle* style = item.style;
    // With the heading exemption on, headings ignore the book's settings and keep those of their
    // style.
    const bool applies = book.mask != 0 && !(book.headingExemption && (item.flags & EPKElementFlags::kHeading));
    const double width = m_box.X1 - m_box.X0;
    // The lengths below are divided by this size, so zero, a negative size or NaN gives way to the
    // default size.
    const double size = fontSize > 0 ? fontSize : m_owner->Lengths().DefaultFontSizePx();

    int alignment = 0;
    if (applies && (book.mask & EKParagraphMask::kAlignment))
        alignment = ElementAlignment(book.alignment);
    else if (style != nullptr && style->TextStyle != nullptr)
        alignment = ElementAlignment(style->TextStyle->Align);
    // A floated picture goes to its float side, whatever alignment the book or the style chose
    // above.
    if (element.nKind == EPKElementKind::kInlineBox && style != nullptr && style->Box != nullptr) {
        if (style->Box->Float == kFeederFloatRight)
            alignment = 1;
        if (style->Box->Float == kFeederFloatLeft)
            alignment = 0;
    }

    double indent = 0;
    // Table items do not take the book's indent; they fall through to the one in their style.
    if (applies && (book.mask & EKParagraphMask::kIndent) && !(item.flags & EPKElementFlags::kTable)) {
        indent = book.firstLineIndent;
    } else if (style != nullptr && style->TextStyle != nullptr && style->TextStyle->Indent.IsSet()) {
        const EPKLength& l = style->TextStyle->Indent;
        // 5 percent of a 600 px box at a 20 px font is 5 * 600 / 100 / 20 = 1.5 font sizes.
        if (l.Unit == EPKUnit::kPercent)
            indent = l.Value * width / 100.0 / size;
        else if (l.Unit == EPKUnit::kEm || l.Unit == EPKUnit::kEx)
            indent = l.Value;
        else
            indent = m_owner->Lengths().LengthToPx(l, width, style) / size;
    }

    double factor = 1.0;
    if (applies && (book.mask & EKParagraphMask::kLineGap)) {
        factor = book.lineGap;
    } else if (style != nullptr && style->Font != nullptr && style->Font->LineHeight.IsSet()) {
        const EPKLength& l = style->Font->LineHeight;
        double relative = 0;
        if (CEPKLengths::RelativeFactor(l, relative))
            factor = relative;
        else if (l.Unit == EPKUnit::kNumber)
            factor = l.Value; // a plain number multiplies the font size
        else if (l.Unit != EPKUnit::kAuto)
            factor = m_owner->Lengths().LengthToPx(l, size, style) / size;
    }
    // Lines are never set tighter than the font size; the negated test also catches NaN. Together
    // with the limits below this keeps odd style values from reaching the processor.
    if (!(factor >= 1.0) || !std::isfinite(factor))
        factor = 1.0;
    factor = std::min(factor, 10.0);
    if (!std::isfinite(indent))
        indent = 0;
    indent = std::clamp(indent, -100.0, 100.0);

    element.nBlockAlignment = alignment;
    element.dBlockFirstLineIndent = indent;
    element.dTabWidth = m_owner->Param().passThrough;
    element.nBlockLineSpacingMode = 0;
    element.dBlockLineSpacing = factor;
    // The line's own fields repeat the block's. Paragraph spacing is not computed here, so the
    // element's existing block value is what gets copied.
    element.nAlignment = element.nBlockAlignment;
    element.dFirstLineIndent = element.dBlockFirstLineIndent;
    element.nLineSpacingMode = element.nBlockLineSpacingMode;
    element.dLineSpacing = element.dBlockLineSpacing;
    element.dParaSpacing = element.dBlockParaSpacing;
}

// Feeds a picture as an inline box that counts as one character. The box size comes from the space
// left inside the margins, and the font is that of the preceding text, because a picture has none.
void CEPKElementFeeder::FeedPicture(EPKTextElement& element, const EPKContentItem& item, int index)
{
    element.nKind = EPKElementKind::kInlineBox;
    element.nPlacement = kPlacementInline;
    element.nBaselineMode = 1;
    UseLastFont(element);
    ParagraphAttributes(element, item, element.dFontSize);
    const CEPKLengths& lengths = m_owner->Lengths();
    const double width = m_box.X1 - m_box.X0;
    const double height = m_box.Y1 - m_box.Y0;
    const CEPKStyle* style = item.style;
    double margins[4] = {0, 0, 0, 0};
    if (style != nullptr && style->Margin != nullptr) {
        const EPKLength* sides[4] = {&style->Margin->Left, &style->Margin->Right, &style->Margin->Top,
                                     &style->Margin->Bottom};
        // Percentages of all four margins, top and bottom included, refer to the box width; the
        // result is then limited using the box height.
        for (int i = 0; i < 4; ++i)
            margins[i] = ClampLength(lengths.LengthToPx(*sides[i], width, style), height);
    }
    std::copy(margins, margins + 4, element.margins);
    // A 600 px box with side margins of 20 and 30 leaves 550 px for the picture.
    const double aw = width - margins[kMarginLeft] - margins[kMarginRight];
    const double ah = height - margins[kMarginTop] - margins[kMarginBottom];
    // A picture whose data is missing keeps this 1 by 1 size and still gets its element.
    int w = 1;
    int h = 1;
    const EPKImageRef* image = nullptr;
    if (item.type == EPKItemType::kPicture) {
        const EPKTextData* data = TextData(item);
        image = data != nullptr ? data->picture.get() : nullptr;
        if (image != nullptr)
            lengths.ImageBoxSize(image, style, w, h, aw, ah);
    } else if (const auto* svg = dynamic_cast<const EPKSvgPicture*>(item.data.get())) {
        lengths.SvgBoxSize(*svg, w, h, aw, ah, style);
    }
    // Only the size matters for the far corner: the box starts at the feeder's own origin and
    // excludes the margins, which travel separately.
    element.box = {m_box.X0, m_box.Y0, m_box.X0 + w, m_box.Y0 + h};
    if (m_owner->CountingMode())
        return;
    EPKRunRecord run;
    run.item = index;
    run.image = image;
    run.first = m_counter;
    run.length = 1;
    ResolveLink(item, run);
    AddRun(run);
    ++m_counter;
}

// Cuts the longest stretch from the offset that can share one font and size. The offset must be
// below the length, as the character there is read unchecked. Case is judged on the original text,
// while the class and the result come from the shown text; both are indexed alike. In small caps
// "Abc" gives "A", then "bc".
CEPKElementFeeder::Segment CEPKElementFeeder::NextSegment(const EPKContentItem& item, const wchar_t* text,
                                                          const wchar_t* original, int length, int offset) const
{
    Segment s;
    s.text = text + offset;
    const bool smallCaps =
        item.style != nullptr && item.style->Font != nullptr && item.style->Font->Variant == kFeederSmallCaps;
    s.charset = EPKCharsetClass(text[offset]);
    s.smallLower = smallCaps && IsLowerAscii(original[offset]);
    // A segment has at least one character, which is what lets the loops over a text come to an
    // end.
    int end = offset + 1;
    while (end < length && EPKCharsetClass(text[end]) == s.charset &&
           (!smallCaps || IsLowerAscii(original[end]) == s.smallLower))
        ++end;
    s.length = end - offset;
    return s;
}

double CEPKElementFeeder::SegmentFontSize(const EPKContentItem& item, bool smallLower) const
{
    double size = m_owner->Lengths().FontSizePx(item.style);
    // A hostile font size cannot make a glyph taller than the page it is on.
    const double bound = std::max(m_box.Y1 - m_box.Y0, 1.0);
    // The negated test also replaces a NaN size by the bound.
    if (!(size <= bound))
        size = bound;
    // The two reductions can add up: a marker of lowercase letters in small caps at 17.28 px
    // becomes 14.4 and then 10.
    if (smallLower)
        size /= kSmallCapsFactor;
    if (item.type == EPKItemType::kListItemStart && (item.flags & EPKElementFlags::kUnorderedList))
        size /= kBulletFactor;
    return size;
}

// Feeds one segment of a text or list marker, or a line break; other item types give an element
// without text that still carries font and paragraph attributes. It also moves m_offset, from
// which Feed tells whether the item is finished.
void CEPKElementFeeder::FeedText(EPKTextElement& element, const EPKContentItem& item, int index)
{
    element.nKind = EPKElementKind::kText;
    const CEPKStyle* style = item.style;
    int length = 0;
    const wchar_t* text = nullptr;
    const wchar_t* original = nullptr;
    // Static because the element and the run record keep the pointer after this call. A break
    // therefore takes two character numbers.
    static const wchar_t kLineBreak[] = L"\r\n";
    Segment segment;
    if (item.type == EPKItemType::kBreak) {
        segment.text = kLineBreak;
        segment.length = 2;
        m_offset = 0;
    } else if (item.type == EPKItemType::kTextRun || item.type == EPKItemType::kListItemStart) {
        text = m_owner->ShownText(index, length, original);
        if (text != nullptr && length > 0 && m_offset < length) {
            segment = NextSegment(item, text, original, length, m_offset);
            // A text of 5 characters cut into 3 and 2 leaves the offset at 3 after the first call
            // and at 0 after the second.
            m_offset += segment.length;
            if (m_offset >= length)
                m_offset = 0;
        } else {
            m_offset = 0;
        }
    } else {
        m_offset = 0;
    }
    if (segment.text != nullptr) {
        element.pText = segment.text;
        element.nTextLength = segment.length;
    }

    const double size = SegmentFontSize(item, segment.smallLower);
    element.dFontSize = size;
    if (style != nullptr && style->Font != nullptr) {
        if (style->Font->Weight > kBoldAbove)
            element.nWeight = 2;
        if (style->Font->FontStyle == kFeederItalic || style->Font->FontStyle == kOblique)
            element.nStyle = 2;
    }
    if (item.flags & EPKElementFlags::kSub)
        element.bLowered = 1;
    if (item.flags & EPKElementFlags::kSup)
        element.bRaised = 1;
    // dFontSize keeps the full size; the reduced one goes alongside it, 10 px for a 12 px
    // superscript.
    if (element.bLowered || element.bRaised)
        element.dScriptSize = size / kSmallCapsFactor;

    EPKFontFields fields;
    int fontId = 0;
    LookUpFont(style, segment.charset, fields, fontId);
    // Blanks need no glyphs, so a missing font matters only for text that would show something.
    if (fontId == 0 && !IsBlank(segment.text, segment.length))
        m_owner->NoteTextWithoutFont();
    element.nFontRefKind = fields.refKind;
    element.pFont = fields.font;
    element.nFontHandle = fields.handle;
    ParagraphAttributes(element, item, size);

    // Remembered in counting mode too, because a picture or placeholder fed next takes its font
    // from here.
    m_lastFont.fields = fields;
    m_lastFont.size = size;
    m_lastFont.italic = element.nStyle;
    m_lastFont.bold = element.nWeight;
    m_lastFont.subscript = element.bLowered;
    m_lastFont.superscript = element.bRaised;
    m_lastFont.reduced = element.dScriptSize;
    m_lastFont.valid = true;

    // The numbers advance in counting mode as well; only the run record is left out.
    const int first = m_counter;
    m_counter += segment.length;
    if (m_owner->CountingMode() || segment.length <= 0)
        return;
    EPKRunRecord run;
    run.item = index;
    run.charset = segment.charset;
    run.fontId = fontId;
    // The run holds the size the glyphs really have, so the reduced one for a subscript or
    // superscript.
    run.fontSize = element.dScriptSize > 0 ? element.dScriptSize : size;
    // Colour kinds below kRgb are not taken over, and the run keeps its default colour.
    if (style != nullptr && style->Font != nullptr && style->Font->Color.Kind >= EPKColorKind::kRgb)
        run.color = style->Font->Color;
    run.text = segment.text;
    run.first = first;
    run.length = segment.length;
    ResolveLink(item, run);
    AddRun(run);
}

// Reads the whole ruby from its start item to its end item, sorts its texts into groups of base
// and annotation, and builds the processor's runs for them. This has to happen in one go, since a
// group can be fed only when both of its lists are complete.
void CEPKElementFeeder::CollectRuby(int start)
{
    auto context = std::make_unique<EPKRubyContext>();
    const EPKContentItem* rubyItem = m_owner->Item((*m_items)[static_cast<size_t>(start)]);
    if (rubyItem != nullptr && rubyItem->style != nullptr && rubyItem->style->Ruby != nullptr) {
        context->position = rubyItem->style->Ruby->RubyPosition;
        switch (rubyItem->style->Ruby->RubyAlign) {
        case kRubyAlignLeft:
            context->alignClass = 1;
            break;
        case kRubyAlignRight:
            context->alignClass = 2;
            break;
        case kRubyAlignDistributeLetter:
            context->alignClass = 3;
            break;
        case kRubyAlignDistributeSpace:
            context->alignClass = 4;
            break;
        default:
            break;
        }
    }
    // Which texts go where: a stack of the open ruby parts.
    std::vector<int> stack;
    std::vector<int> annotation;
    std::vector<int> base;
    std::vector<std::pair<std::vector<int>, std::vector<int>>> groups;
    bool open = false;
    size_t i = static_cast<size_t>(start) + 1;
    for (; i < m_items->size(); ++i) {
        const int index = (*m_items)[i];
        const EPKContentItem* item = m_owner->Item(index);
        if (item == nullptr)
            continue;
        if (item->type == EPKItemType::kRubyEnd)
            break;
        if (item->type == EPKItemType::kRubyPartStart) {
            stack.push_back(item->tagId);
        } else if (item->type == EPKItemType::kRubyPartEnd) {
            // An end that does not match the innermost open part is ignored and leaves the stack
            // as it is.
            if (!stack.empty() && stack.back() == item->tagId) {
                stack.pop_back();
                // A group closes only when an outermost annotation part ends. Base A, annotation
                // a, base B, annotation b give two groups; with the bases in one container and the
                // annotations in another, the inner ends leave the stack filled and everything
                // becomes one group.
                if (stack.empty() && (item->tagId == kTagRt || item->tagId == kTagRtc) && open) {
                    groups.emplace_back(std::move(annotation), std::move(base));
                    // A moved-from vector has no guaranteed content, so both are emptied before
                    // the next group uses them.
                    annotation.clear();
                    base.clear();
                    open = false;
                }
            }
        } else if (item->type == EPKItemType::kTextRun) {
            // Text directly inside the ruby, outside any part, counts as base text.
            const int tag = stack.empty() ? kTagRb : stack.back();
            // The fallback parentheses are left out entirely: they get no run and no character
            // number.
            if (tag == kTagRp)
                continue;
            open = true;
            if (tag == kTagRt || tag == kTagRtc)
                annotation.push_back(index);
            else if (tag == kTagRb || tag == kTagRbc || stack.empty())
                base.push_back(index);
            else
                base.push_back(index);
        }
    }
    // Base text after the last annotation still becomes a group, with an empty annotation.
    if (open)
        groups.emplace_back(std::move(annotation), std::move(base));
    // Feeding resumes after the ruby's end item; a ruby that is never closed uses up the rest of
    // the list.
    m_itemIndex = i < m_items->size() ? i + 1 : i;

    for (auto& [texts, bases] : groups) {
        EPKRubyGroupRuns& runs = context->groups.emplace_back();
        runs.first = m_counter;
        // The processor numbers a group's glyphs base first, then the
        // annotation.
        for (int which = 0; which < 2; ++which) {
            // With the counter at 10, a base of 2 characters takes 10 and 11, an annotation of 3
            // takes 12 to 14, and the next group starts at 15.
            const std::vector<int>& list = which == 0 ? bases : texts;
            std::vector<EPKRubyRun>& out = which == 0 ? runs.base : runs.annotation;
            for (const int index : list) {
                const EPKContentItem* item = m_owner->Item(index);
                int length = 0;
                const wchar_t* original = nullptr;
                const wchar_t* text = m_owner->ShownText(index, length, original);
                for (int offset = 0; item != nullptr && text != nullptr && offset < length;) {
                    const Segment s = NextSegment(*item, text, original, length, offset);
                    EPKRubyRun run;
                    run.pText = s.text;
                    run.nTextLength = s.length;
                    run.dFontSize = SegmentFontSize(*item, s.smallLower);
                    if (item->style != nullptr && item->style->Font != nullptr) {
                        if (item->style->Font->Weight > kBoldAbove)
                            run.nWeight = 2;
                        if (item->style->Font->FontStyle == kFeederItalic || item->style->Font->FontStyle == kOblique)
                            run.nStyle = 2;
                    }
                    if (item->flags & EPKElementFlags::kSub)
                        run.bLowered = 1;
                    if (item->flags & EPKElementFlags::kSup)
                        run.bRaised = 1;
                    if (run.bLowered || run.bRaised)
                        run.dScriptSize = run.dFontSize / kSmallCapsFactor;
                    run.bTurnsWithLine = 0;
                    EPKFontFields fields;
                    int fontId = 0;
                    LookUpFont(item->style, s.charset, fields, fontId);
                    run.nFontRefKind = fields.refKind;
                    run.pFont = fields.font;
                    run.nFontHandle = fields.handle;
                    out.push_back(run);
                    if (!m_owner->CountingMode()) {
                        EPKRunRecord record;
                        record.item = index;
                        record.charset = s.charset;
                        record.fontId = fontId;
                        record.fontSize = run.dScriptSize > 0 ? run.dScriptSize : run.dFontSize;
                        if (item->style != nullptr && item->style->Font != nullptr &&
                            item->style->Font->Color.Kind >= EPKColorKind::kRgb)
                            record.color = item->style->Font->Color;
                        record.text = s.text;
                        record.first = m_counter;
                        record.length = s.length;
                        AddRun(record);
                    }
                    m_counter += s.length;
                    offset += s.length;
                }
            }
        }
        // The pointers are taken only now because adding runs can move a vector's storage; neither
        // list may grow after this.
        runs.group.pText = runs.annotation.empty() ? nullptr : runs.annotation.data();
        runs.group.nTextCount = static_cast<int>(runs.annotation.size());
        runs.group.pBase = runs.base.empty() ? nullptr : runs.base.data();
        runs.group.nBaseCount = static_cast<int>(runs.base.size());
        runs.group.nAlignment = context->alignClass;
        runs.group.nPosition = 0;
    }
    // m_rubies owns the context until the next Init; m_ruby only marks it as the one being fed.
    m_ruby = context.get();
    m_rubies.push_back(std::move(context));
}

// Hands out the next waiting group; Feed has checked that there is one. The element points into
// the context instead of copying the runs.
void CEPKElementFeeder::FeedRubyGroup(EPKTextElement& element)
{
    EPKRubyGroupRuns& runs = m_ruby->groups[m_ruby->next++];
    element.nKind = EPKElementKind::kRubyGroup;
    element.pNested = &runs.group;
    // The group takes the font of its first base run, which also becomes the last font for what
    // follows. Without a base the earlier font stays in force.
    if (!runs.base.empty()) {
        const EPKRubyRun& first = runs.base.front();
        m_lastFont.fields = {first.nFontRefKind, first.pFont, first.nFontHandle};
        m_lastFont.size = first.dFontSize;
        m_lastFont.italic = first.nStyle;
        m_lastFont.bold = first.nWeight;
        m_lastFont.subscript = first.bLowered;
        m_lastFont.superscript = first.bRaised;
        m_lastFont.reduced = first.dScriptSize;
        m_lastFont.valid = true;
    }
    UseLastFont(element);
    // The characters of the group were numbered when it was collected.
    element.nTextPosition = runs.first;
    const EPKContentItem* item = nullptr;
    // The index already stands behind the ruby, so the item before it is the ruby's end item, or
    // the last of the list if the ruby was not closed. Its style and flags set the paragraph
    // attributes.
    if (m_itemIndex > 0 && m_itemIndex <= m_items->size())
        item = m_owner->Item((*m_items)[m_itemIndex - 1]);
    static const EPKContentItem kNoItem;
    ParagraphAttributes(element, item != nullptr ? *item : kNoItem, element.dFontSize);
}
