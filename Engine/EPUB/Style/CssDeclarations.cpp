/*
 * Turns CSS declarations, one name and value at a time, into fields of a style. The name is looked
 * up as a property id, the id picks the function of its family, and that function makes the
 * style's group and parses the value into it. Font families are the exception: their names wait in
 * the reader across calls, and Finish must run after a style's last declaration to put them into
 * it. The reader also remembers whether a value it handled could have depended on the base path.
 */
#include "Engine/EPUB/Style/CssDeclarations.h"

#include <string_view>

#include "Engine/EPUB/Style/CssShorthands.h"
#include "Engine/EPUB/Style/CssValues.h"

namespace {

// Text-decoration bits.
constexpr int kDecorationNone = 0;

// The id goes through a local, so an unknown word or a missing vocabulary leaves the field as an
// earlier declaration set it. The result lets a caller try another reading of the same value.
bool Keyword(EPKValueMap map, EPKRange value, int& field)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    int id = 0;
    if (vocabulary == nullptr || !vocabulary->FindValue(map, value, id))
        return false;
    field = id;
    return true;
}

bool EqualsNoCase(EPKRange range, const wchar_t* word) { return EPKRangeCompare(range, EPKRangeOf(word)) == 0; }

void ParseSpacing(EPKRange value, EPKLength& length)
{
    // The keyword is stored as a plain zero, so it replaces a spacing set earlier instead of being
    // lost as a value that is no length.
    if (EqualsNoCase(value, L"normal"))
        length = {EPKUnit::kNumber, 0};
    else
        ParseCssLength(value, length);
}

void ParseDecoration(EPKRange value, int& decoration)
{
    // Cleared before the words are read, so each declaration replaces the bits of the one before.
    // A value with one known and one unknown word keeps the known word's bit, and a value with no
    // known word ends as none.
    decoration = kDecorationNone;
    std::vector<EPKRange> items;
    SplitCssList(value, L' ', true, items);
    for (const EPKRange& item : items) {
        int bit = 0;
        if (Keyword(EPKValueMap::kTextDecoration, item, bit))
            decoration |= bit;
    }
}

void ParseVerticalAlign(EPKRange value, EPKBoxGroup& box)
{
    // Keywords are tried first, and a match leaves the length field untouched.
    if (Keyword(EPKValueMap::kVerticalAlign, value, box.VerticalAlign))
        return;
    // The keyword id is zeroed once a length has parsed, so that an earlier keyword does not stand
    // beside it. A value that is neither changes no keyword.
    if (ParseCssLength(value, box.VerticalAlignLength))
        box.VerticalAlign = 0;
}

void ParseBorderSpacing(EPKRange value, EPKTableGroup& table)
{
    std::vector<EPKRange> items;
    SplitCssList(value, L' ', true, items);
    // One length serves both axes, and SpacingY follows only if it parsed. Two lengths are read as
    // X then Y, each on its own, so one may fail while the other is stored. Any other number of
    // items changes nothing.
    if (items.size() == 1) {
        if (ParseCssLength(items[0], table.SpacingX))
            table.SpacingY = table.SpacingX;
    } else if (items.size() == 2) {
        ParseCssLength(items[0], table.SpacingX);
        ParseCssLength(items[1], table.SpacingY);
    }
}

// The side of border-<side>-* properties; the four sides go in the order
// top, bottom, left, right within each family of ids.
EPKBorderSide& SideOf(EPKBorderGroup& border, int index)
{
    switch (index) {
    case 0:
        return border.Top;
    case 1:
        return border.Bottom;
    case 2:
        return border.Left;
    // Index 3. The callers check the property against the first and last id of its family before
    // subtracting, so no larger index arrives.
    default:
        return border.Right;
    }
}

// The edge of margin-* and padding-*: top, bottom, left, right.
EPKLength& EdgeOf(EPKBoxEdges& edges, int index)
{
    switch (index) {
    case 0:
        return edges.Top;
    case 1:
        return edges.Bottom;
    case 2:
        return edges.Left;
    // Index 3, the last side before the shorthand, which ApplyEdgeProperty handles without asking
    // for an edge.
    default:
        return edges.Right;
    }
}

void ApplyBoxProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    // Making the group comes before the look at the value, so even an empty value leaves the style
    // with a box group. A null group means there is nowhere to write.
    EPKBoxGroup* box = style.MakeBox();
    if (box == nullptr || value.IsEmpty())
        return;
    // kWidth to kMaxHeight in order.
    EPKLength* sizes[] = {&box->Width, &box->MinWidth, &box->MaxWidth, &box->Height, &box->MinHeight, &box->MaxHeight};
    // The last branch indexes the table by distance from kWidth, so kMaxHeight takes entry 5. It
    // relies on ApplyProperty sending nothing else here: a further box property needs its own
    // branch above it, or the index leaves the array.
    if (property == kFloat)
        Keyword(EPKValueMap::kFloat, value, box->Float);
    else if (property == kDisplay)
        Keyword(EPKValueMap::kDisplay, value, box->Display);
    else if (property == kVerticalAlign)
        ParseVerticalAlign(value, *box);
    else
        ParseCssLength(value, *sizes[property - kWidth]);
}

void ApplyPageBreakProperty(CEPKStyle& style, int property, EPKRange value)
{
    EPKPageBreakGroup* pageBreak = style.MakePageBreak();
    if (pageBreak == nullptr || value.IsEmpty())
        return;
    // kPageBreakBefore, kPageBreakAfter, kPageBreakInside in order.
    int* fields[] = {&pageBreak->Before, &pageBreak->After, &pageBreak->Inside};
    // The ids must stay consecutive for this lookup: kPageBreakInside lies 2 past kPageBreakBefore
    // and so reaches the third field. All three share one keyword map.
    Keyword(EPKValueMap::kPageBreak, value, *fields[property - EPKProperty::kPageBreakBefore]);
}

// margin-* or padding-*: the four sides from first (top, bottom, left,
// right) and the shorthand.
void ApplyEdgeProperty(EPKBoxEdges* edges, int first, int shorthand, int property, EPKRange value)
{
    // The caller makes the margin or padding group while passing its edges, so a null here means
    // that the group could not be made.
    if (edges == nullptr || value.IsEmpty())
        return;
    // The shorthand is singled out first because its distance from the first side is no edge
    // index. For the sides, kPaddingLeft minus kPaddingTop is 2, which EdgeOf answers with Left;
    // margins work alike, as their ids run in the same order.
    if (property == shorthand)
        ParseBoxEdges(value, *edges);
    else
        ParseCssLength(value, EdgeOf(*edges, property - first));
}

void ApplyTextProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKTextGroup* text = style.MakeTextStyle();
    if (text == nullptr || value.IsEmpty())
        return;
    switch (property) {
    case kTextAlign:
        Keyword(EPKValueMap::kTextAlign, value, text->Align);
        return;
    case kTextDecoration:
        ParseDecoration(value, text->Decoration);
        return;
    case kTextTransform:
        Keyword(EPKValueMap::kTextTransform, value, text->Transform);
        return;
    case kTextIndent:
        ParseCssLength(value, text->Indent);
        return;
    case kLetterSpacing:
        ParseSpacing(value, text->LetterSpacing);
        return;
    case kWordSpacing:
        ParseSpacing(value, text->WordSpacing);
        return;
    case kWhiteSpace:
        Keyword(EPKValueMap::kWhiteSpace, value, text->WhiteSpace);
        return;
    case kDirection:
        Keyword(EPKValueMap::kDirection, value, text->Direction);
        return;
    // Stands for kUnicodeBidi, the one text property without a case of its own. A property added
    // to the text group in ApplyProperty but not here would be written into this field.
    default:
        Keyword(EPKValueMap::kUnicodeBidi, value, text->UnicodeBidi);
        return;
    }
}

void ApplyOutlineProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKOutlineGroup* outline = style.MakeOutline();
    if (outline == nullptr || value.IsEmpty())
        return;
    // An outline has one side record for the whole box, of the same type as a border side, so the
    // border parsers and the border style keywords serve it too. The offset is kept outside that
    // record.
    if (property == kOutline)
        ParseBorderSide(value, outline->Side);
    else if (property == kOutlineStyle)
        Keyword(EPKValueMap::kBorderStyle, value, outline->Side.LineStyle);
    else if (property == kOutlineWidth)
        ParseBorderWidth(value, outline->Side);
    else if (property == kOutlineColor)
        ParseCssColor(value, outline->Side.Color);
    else
        ParseCssLength(value, outline->Offset);
}

void ApplyTableProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKTableGroup* table = style.MakeTable();
    if (table == nullptr || value.IsEmpty())
        return;
    // Whatever is not named in the branches is taken for kTableLayout, so a new table property
    // needs a branch before the last.
    if (property == kBorderCollapse)
        Keyword(EPKValueMap::kBorderCollapse, value, table->Collapse);
    else if (property == kBorderSpacing)
        ParseBorderSpacing(value, *table);
    else if (property == kCaptionSide)
        Keyword(EPKValueMap::kCaptionSide, value, table->CaptionSide);
    else if (property == kEmptyCells)
        Keyword(EPKValueMap::kEmptyCells, value, table->EmptyCells);
    else
        Keyword(EPKValueMap::kTableLayout, value, table->TableLayout);
}

void ApplyRubyProperty(CEPKStyle& style, int property, EPKRange value)
{
    EPKRubyGroup* ruby = style.MakeRuby();
    if (ruby == nullptr || value.IsEmpty())
        return;
    if (property == EPKProperty::kRubyPosition)
        Keyword(EPKValueMap::kRubyPosition, value, ruby->RubyPosition);
    else
        Keyword(EPKValueMap::kRubyAlign, value, ruby->RubyAlign);
}

void ApplyBorderProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    // ApplyProperty sends every id it does not list to this function. One that falls in none of
    // the ranges below changes no field, though the style has a border group by then.
    EPKBorderGroup* border = style.MakeBorder();
    if (border == nullptr || value.IsEmpty())
        return;
    // The value is parsed once, into Top, and copied to the other three sides if that succeeds;
    // otherwise they keep what they had.
    if (property == kBorder) {
        if (ParseBorderSide(value, border->Top))
            border->Right = border->Left = border->Bottom = border->Top;
    } else if (property >= kBorderLeft && property <= kBorderBottom) {
        // kBorderLeft, kBorderRight, kBorderTop, kBorderBottom in order.
        EPKBorderSide* sides[] = {&border->Left, &border->Right, &border->Top, &border->Bottom};
        // These ids run in another order than SideOf expects, hence the separate table: index 2 is
        // Top here but Left there.
        ParseBorderSide(value, *sides[property - kBorderLeft]);
    } else if (property >= kBorderColor && property <= kBorderStyle) {
        // The three properties that set one trait on all sides share a parser, which is given the
        // id to tell them apart.
        ParseBorderSides(value, *border, property);
    } else if (property >= kBorderTopColor && property <= kBorderRightColor) {
        // Subtracting the family's first id gives the index for SideOf: kBorderLeftColor lies 2
        // past kBorderTopColor and reaches Left. The widths and styles below work the same way, so
        // the order of sides must be equal in all three families.
        ParseCssColor(value, SideOf(*border, property - kBorderTopColor).Color);
    } else if (property >= kBorderTopWidth && property <= kBorderRightWidth) {
        ParseBorderWidth(value, SideOf(*border, property - kBorderTopWidth));
    } else if (property >= kBorderTopStyle && property <= kBorderRightStyle) {
        Keyword(EPKValueMap::kBorderStyle, value, SideOf(*border, property - kBorderTopStyle).LineStyle);
    }
}

} // namespace

// True says that the name is a property handled here, not that the value was understood: an empty
// or unreadable value still gives true.
bool CEPKDeclarationReader::Apply(CEPKStyle& style, EPKRange name, EPKRange value)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (vocabulary == nullptr || name.IsEmpty())
        return false;
    const int property = vocabulary->FindProperty(name);
    // kSrc lies within the range of ids but belongs to no group of a style. Let through, it would
    // fall to the default of ApplyProperty and make a border group for nothing.
    if (property < EPKProperty::kFirst || property > EPKProperty::kLast || property == EPKProperty::kSrc)
        return false;
    ApplyProperty(style, property, value);
    return true;
}

// Several of the family functions treat their last property as the catch-all, so a new property
// needs both a case in this switch and a branch in the function it leads to.
void CEPKDeclarationReader::ApplyProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    // The layout's margin slots have the same names at global scope.
    using EPKProperty::kMarginTop, EPKProperty::kMarginBottom, EPKProperty::kMarginLeft, EPKProperty::kMarginRight;
    // Each group is made even when the value then fails to parse.
    switch (property) {
    case kColor:
    case kFontFamily:
    case kFontWeight:
    case kFontStyle:
    case kFontSize:
    case kFontVariant:
    case kFont:
    case kLineHeight:
        ApplyFontProperty(style, property, value);
        return;
    case kBackgroundColor:
    case kBackgroundImage:
    case kBackgroundRepeat:
    case kBackgroundAttachment:
    case kBackgroundPosition:
    case kBackground:
        ApplyBackgroundProperty(style, property, value);
        return;
    case kFloat:
    case kWidth:
    case kMinWidth:
    case kMaxWidth:
    case kHeight:
    case kMinHeight:
    case kMaxHeight:
    case kDisplay:
    case kVerticalAlign:
        ApplyBoxProperty(style, property, value);
        return;
    case kPageBreakBefore:
    case kPageBreakAfter:
    case kPageBreakInside:
        ApplyPageBreakProperty(style, property, value);
        return;
    case kMarginTop:
    case kMarginBottom:
    case kMarginLeft:
    case kMarginRight:
    case kMargin:
        ApplyEdgeProperty(style.MakeMargin(), kMarginTop, kMargin, property, value);
        return;
    case kPaddingTop:
    case kPaddingBottom:
    case kPaddingLeft:
    case kPaddingRight:
    case kPadding:
        ApplyEdgeProperty(style.MakePadding(), kPaddingTop, kPadding, property, value);
        return;
    case kTextAlign:
    case kTextDecoration:
    case kTextTransform:
    case kTextIndent:
    case kLetterSpacing:
    case kWordSpacing:
    case kWhiteSpace:
    case kDirection:
    case kUnicodeBidi:
        ApplyTextProperty(style, property, value);
        return;
    case kOutline:
    case kOutlineStyle:
    case kOutlineWidth:
    case kOutlineColor:
    case kOutlineOffset:
        ApplyOutlineProperty(style, property, value);
        return;
    case kListStyle:
    case kListStyleType:
    case kListStylePosition:
    case kListStyleImage:
        ApplyListProperty(style, property, value);
        return;
    case kBorderCollapse:
    case kBorderSpacing:
    case kCaptionSide:
    case kEmptyCells:
    case kTableLayout:
        ApplyTableProperty(style, property, value);
        return;
    case kRubyPosition:
    case kRubyAlign:
        ApplyRubyProperty(style, property, value);
        return;
    default:
        // The border family, kBorder to kBorderRightStyle.
        ApplyBorderProperty(style, property, value);
        return;
    }
}

void CEPKDeclarationReader::ApplyFontProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKFontGroup* font = style.MakeFont();
    if (font == nullptr || value.IsEmpty())
        return;
    switch (property) {
    // The text colour is kept in the font group, so a declaration of colour alone makes that
    // group.
    case kColor:
        ParseCssColor(value, font->Color);
        return;
    case kFontFamily: {
        std::vector<CWideString> families;
        ParseFontFamilyList(value, families);
        // Each declaration is kept as a run of its own and font->Families is left alone, because
        // Finish has to put later runs before earlier ones.
        m_familyRuns.push_back(std::move(families));
        m_familiesTouched = true;
        return;
    }
    case kFontWeight:
        Keyword(EPKValueMap::kFontWeight, value, font->Weight);
        return;
    case kFontStyle:
        Keyword(EPKValueMap::kFontStyle, value, font->FontStyle);
        return;
    case kFontSize:
        ParseFontSize(value, font->Size);
        return;
    case kFontVariant:
        Keyword(EPKValueMap::kFontVariant, value, font->Variant);
        return;
    // The waiting names are moved into the style before the shorthand is parsed. Left waiting, the
    // names of an earlier font-family would be put in front of the shorthand's own at the next
    // Finish.
    case kFont:
        // The shorthand replaces the list as it stands so far.
        Finish(style);
        ParseFontShorthand(value, *font);
        return;
    default:
        ParseCssLength(value, font->LineHeight);
        return;
    }
}

void CEPKDeclarationReader::ApplyBackgroundProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKBackgroundGroup* background = style.MakeBackground();
    if (background == nullptr || value.IsEmpty())
        return;
    switch (property) {
    case kBackgroundColor:
        ParseCssColor(value, background->Color);
        return;
    case kBackgroundImage:
        // Noted ahead of parsing and judged by the text alone, so the mark is set even if the
        // image then cannot be resolved.
        NoteBasePath(value);
        ParseCssImage(m_host, m_basePath, value, background->ImagePath, background->ImageResource);
        return;
    case kBackgroundRepeat:
        Keyword(EPKValueMap::kBackgroundRepeat, value, background->Repeat);
        return;
    case kBackgroundAttachment:
        Keyword(EPKValueMap::kBackgroundAttachment, value, background->Attachment);
        return;
    case kBackgroundPosition:
        ParseBackgroundPosition(value, *background);
        return;
    // The shorthand may name an image among its parts, so it counts as a possible use of the base
    // path as well.
    default:
        NoteBasePath(value);
        ParseBackground(m_host, m_basePath, *background, value);
        return;
    }
}

void CEPKDeclarationReader::ApplyListProperty(CEPKStyle& style, int property, EPKRange value)
{
    using namespace EPKProperty;
    EPKListGroup* list = style.MakeList();
    if (list == nullptr || value.IsEmpty())
        return;
    // Of the four list properties, these two can hold an image; the type and position are plain
    // keywords and never touch the base path.
    if (property == kListStyle || property == kListStyleImage)
        NoteBasePath(value);
    if (property == kListStyle)
        ParseListStyle(m_host, m_basePath, *list, value);
    else if (property == kListStyleType)
        Keyword(EPKValueMap::kListStyleType, value, list->ListType);
    else if (property == kListStylePosition)
        Keyword(EPKValueMap::kListStylePosition, value, list->ListPosition);
    else
        ParseCssImage(m_host, m_basePath, value, list->ImagePath, list->ImageResource);
}

void CEPKDeclarationReader::NoteBasePath(EPKRange value)
{
    // The url scanner looks for this very spelling in the value's items,
    // which lie inside the value: without it the base path goes unread.
    static constexpr std::wstring_view kUrlOpen = L"url(";
    // The mark is only ever set here, not taken back, so a later value without a url does not hide
    // an earlier one that had it.
    if (!value.IsEmpty() &&
        std::wstring_view(value.begin, static_cast<size_t>(value.end - value.begin)).find(kUrlOpen) !=
            std::wstring_view::npos)
        m_usedBasePath = true;
}

void CEPKDeclarationReader::Finish(CEPKStyle& style)
{
    // Without a waiting run there is nothing to do, which makes a repeated call harmless. If the
    // style has no font group the runs stay in the reader. They do not record their style, so
    // Finish must be given the one they were read for.
    if (!m_familiesTouched || style.Font == nullptr)
        return;
    // A later font-family declaration puts its names before the earlier ones.
    std::vector<CWideString> families;
    // Runs are taken from last to first, while the names inside a run keep their order. With "A,
    // B" declared first, "C" second and D already in the style, the list becomes C, A, B, D.
    // Repeated names are kept.
    for (auto run = m_familyRuns.rbegin(); run != m_familyRuns.rend(); ++run) {
        for (CWideString& name : *run)
            families.push_back(std::move(name));
    }
    for (CWideString& name : style.Font->Families)
        families.push_back(std::move(name));
    style.Font->Families = std::move(families);
    // The names have been moved out, so the runs must go too, or the next Finish would add their
    // emptied strings. A font-family read after this starts a new run, which lands before
    // everything joined so far.
    m_familyRuns.clear();
    m_familiesTouched = false;
}
