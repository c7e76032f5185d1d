#include "Engine/EPUB/Style/CssDeclarations.h"

#include "Engine/EPUB/Style/CssShorthands.h"
#include "Engine/EPUB/Style/CssValues.h"

namespace {

// Text-decoration bits.
constexpr int kDecorationNone = 0;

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
    if (EqualsNoCase(value, L"normal"))
        length = {EPKUnit::kNumber, 0};
    else
        ParseCssLength(value, length);
}

void ParseDecoration(EPKRange value, int& decoration)
{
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
    if (Keyword(EPKValueMap::kVerticalAlign, value, box.VerticalAlign))
        return;
    if (ParseCssLength(value, box.VerticalAlignLength))
        box.VerticalAlign = 0;
}

void ParseBorderSpacing(EPKRange value, EPKTableGroup& table)
{
    std::vector<EPKRange> items;
    SplitCssList(value, L' ', true, items);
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
    default:
        return edges.Right;
    }
}

} // namespace

bool CEPKDeclarationReader::Apply(CEPKStyle& style, EPKRange name, EPKRange value)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (vocabulary == nullptr || name.IsEmpty())
        return false;
    const int property = vocabulary->FindProperty(name);
    if (property < EPKProperty::kFirst || property > EPKProperty::kLast || property == EPKProperty::kSrc)
        return false;
    ApplyProperty(style, property, value);
    return true;
}

void CEPKDeclarationReader::ApplyProperty(CEPKStyle& style, int property, EPKRange value)
{
    // The group is made even when the value then fails to parse.
    switch (property) {
    case 1: {
        EPKFontGroup* font = style.MakeFont();
        if (font != nullptr && !value.IsEmpty())
            ParseCssColor(value, font->Color);
        return;
    }
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 35: {
        EPKFontGroup* font = style.MakeFont();
        if (font == nullptr || value.IsEmpty())
            return;
        switch (property) {
        case 23: {
            std::vector<CWideString> families;
            ParseFontFamilyList(value, families);
            m_familyRuns.push_back(std::move(families));
            m_familiesTouched = true;
            return;
        }
        case 24:
            Keyword(EPKValueMap::kFontWeight, value, font->Weight);
            return;
        case 25:
            Keyword(EPKValueMap::kFontStyle, value, font->FontStyle);
            return;
        case 26:
            ParseFontSize(value, font->Size);
            return;
        case 27:
            Keyword(EPKValueMap::kFontVariant, value, font->Variant);
            return;
        case 28: {
            // The shorthand replaces the list as it stands so far.
            Finish(style);
            ParseFontShorthand(value, *font);
            return;
        }
        default:
            ParseCssLength(value, font->LineHeight);
            return;
        }
    }
    case 2:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: {
        EPKBackgroundGroup* background = style.MakeBackground();
        if (background == nullptr || value.IsEmpty())
            return;
        switch (property) {
        case 2:
            ParseCssColor(value, background->Color);
            return;
        case 36:
            ParseCssImage(m_host, m_basePath, value, background->ImagePath, background->ImageResource);
            return;
        case 37:
            Keyword(EPKValueMap::kBackgroundRepeat, value, background->Repeat);
            return;
        case 38:
            Keyword(EPKValueMap::kBackgroundAttachment, value, background->Attachment);
            return;
        case 39:
            ParseBackgroundPosition(value, *background);
            return;
        default:
            ParseBackground(m_host, m_basePath, *background, value);
            return;
        }
    }
    case 3:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 66:
    case 70: {
        EPKBoxGroup* box = style.MakeBox();
        if (box == nullptr || value.IsEmpty())
            return;
        EPKLength* sizes[] = {&box->Width,  &box->MinWidth,  &box->MaxWidth,
                              &box->Height, &box->MinHeight, &box->MaxHeight};
        if (property == 3)
            Keyword(EPKValueMap::kFloat, value, box->Float);
        else if (property == 66)
            Keyword(EPKValueMap::kDisplay, value, box->Display);
        else if (property == 70)
            ParseVerticalAlign(value, *box);
        else
            ParseCssLength(value, *sizes[property - 17]);
        return;
    }
    case 4:
    case 5:
    case 6: {
        EPKPageBreakGroup* pageBreak = style.MakePageBreak();
        if (pageBreak == nullptr || value.IsEmpty())
            return;
        int* fields[] = {&pageBreak->Before, &pageBreak->After, &pageBreak->Inside};
        Keyword(EPKValueMap::kPageBreak, value, *fields[property - 4]);
        return;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
        EPKBoxEdges* margin = style.MakeMargin();
        if (margin == nullptr || value.IsEmpty())
            return;
        if (property == 11)
            ParseBoxEdges(value, *margin);
        else
            ParseCssLength(value, EdgeOf(*margin, property - 7));
        return;
    }
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
        EPKBoxEdges* padding = style.MakePadding();
        if (padding == nullptr || value.IsEmpty())
            return;
        if (property == 16)
            ParseBoxEdges(value, *padding);
        else
            ParseCssLength(value, EdgeOf(*padding, property - 12));
        return;
    }
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 67:
    case 68:
    case 69: {
        EPKTextGroup* text = style.MakeTextStyle();
        if (text == nullptr || value.IsEmpty())
            return;
        switch (property) {
        case 29:
            Keyword(EPKValueMap::kTextAlign, value, text->Align);
            return;
        case 30:
            ParseDecoration(value, text->Decoration);
            return;
        case 31:
            Keyword(EPKValueMap::kTextTransform, value, text->Transform);
            return;
        case 32:
            ParseCssLength(value, text->Indent);
            return;
        case 33:
            ParseSpacing(value, text->LetterSpacing);
            return;
        case 34:
            ParseSpacing(value, text->WordSpacing);
            return;
        case 67:
            Keyword(EPKValueMap::kWhiteSpace, value, text->WhiteSpace);
            return;
        case 68:
            Keyword(EPKValueMap::kDirection, value, text->Direction);
            return;
        default:
            Keyword(EPKValueMap::kUnicodeBidi, value, text->UnicodeBidi);
            return;
        }
    }
    case 61:
    case 62:
    case 63:
    case 64:
    case 65: {
        EPKOutlineGroup* outline = style.MakeOutline();
        if (outline == nullptr || value.IsEmpty())
            return;
        if (property == 61)
            ParseBorderSide(value, outline->Side);
        else if (property == 62)
            Keyword(EPKValueMap::kBorderStyle, value, outline->Side.LineStyle);
        else if (property == 63)
            ParseBorderWidth(value, outline->Side);
        else if (property == 64)
            ParseCssColor(value, outline->Side.Color);
        else
            ParseCssLength(value, outline->Offset);
        return;
    }
    case 71:
    case 72:
    case 73:
    case 74: {
        EPKListGroup* list = style.MakeList();
        if (list == nullptr || value.IsEmpty())
            return;
        if (property == 71)
            ParseListStyle(m_host, m_basePath, *list, value);
        else if (property == 72)
            Keyword(EPKValueMap::kListStyleType, value, list->ListType);
        else if (property == 73)
            Keyword(EPKValueMap::kListStylePosition, value, list->ListPosition);
        else
            ParseCssImage(m_host, m_basePath, value, list->ImagePath, list->ImageResource);
        return;
    }
    case 75:
    case 76:
    case 77:
    case 78:
    case 79: {
        EPKTableGroup* table = style.MakeTable();
        if (table == nullptr || value.IsEmpty())
            return;
        if (property == 75)
            Keyword(EPKValueMap::kBorderCollapse, value, table->Collapse);
        else if (property == 76)
            ParseBorderSpacing(value, *table);
        else if (property == 77)
            Keyword(EPKValueMap::kCaptionSide, value, table->CaptionSide);
        else if (property == 78)
            Keyword(EPKValueMap::kEmptyCells, value, table->EmptyCells);
        else
            Keyword(EPKValueMap::kTableLayout, value, table->TableLayout);
        return;
    }
    case 81:
    case 82: {
        EPKRubyGroup* ruby = style.MakeRuby();
        if (ruby == nullptr || value.IsEmpty())
            return;
        if (property == 81)
            Keyword(EPKValueMap::kRubyPosition, value, ruby->RubyPosition);
        else
            Keyword(EPKValueMap::kRubyAlign, value, ruby->RubyAlign);
        return;
    }
    default:
        break;
    }
    // The border family, 41 to 60.
    EPKBorderGroup* border = style.MakeBorder();
    if (border == nullptr || value.IsEmpty())
        return;
    if (property == 41) {
        if (ParseBorderSide(value, border->Top))
            border->Right = border->Left = border->Bottom = border->Top;
    } else if (property >= 42 && property <= 45) {
        // left, right, top, bottom
        EPKBorderSide* sides[] = {&border->Left, &border->Right, &border->Top, &border->Bottom};
        ParseBorderSide(value, *sides[property - 42]);
    } else if (property >= 46 && property <= 48) {
        ParseBorderSides(value, *border, property);
    } else if (property >= 49 && property <= 52) {
        ParseCssColor(value, SideOf(*border, property - 49).Color);
    } else if (property >= 53 && property <= 56) {
        ParseBorderWidth(value, SideOf(*border, property - 53));
    } else if (property >= 57 && property <= 60) {
        Keyword(EPKValueMap::kBorderStyle, value, SideOf(*border, property - 57).LineStyle);
    }
}

void CEPKDeclarationReader::Finish(CEPKStyle& style)
{
    if (!m_familiesTouched || style.Font == nullptr)
        return;
    // A later font-family declaration puts its names before the earlier ones.
    std::vector<CWideString> families;
    for (auto run = m_familyRuns.rbegin(); run != m_familyRuns.rend(); ++run) {
        for (CWideString& name : *run)
            families.push_back(std::move(name));
    }
    for (CWideString& name : style.Font->Families)
        families.push_back(std::move(name));
    style.Font->Families = std::move(families);
    m_familyRuns.clear();
    m_familiesTouched = false;
}
