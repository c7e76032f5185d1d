/*
 * Describes the settings file as a table of rows, each tying an element number and key to a member
 * of BookSettingData, with a value kind and a rule for reading. Reading, writing and the text
 * forms all switch on the row's kind and reach the member through the row, so a new setting of a
 * known kind needs only a new row. The converters in the middle turn loosely typed file values
 * into numbers, flags and texts, or none, and the row's rule then decides what none means. Font
 * paths and texts get an extra pass on the way in or out, so that the file stays readable in
 * another installation folder.
 */
#include "Classes/Settings/SettingFileFields.h"

#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using K = ESettingKind;
using R = ESettingRead;

// Makes a function without captures that returns the member's address inside whichever data object
// it is given, so one constant table serves all of them. The member's type has to fit the row's
// kind: int32_t for kInteger, float for kReal, bool for both flag kinds, an optional text for
// kText and a plain text for the font kinds.
#define FIELD(expr) [](BookSettingData& d) -> SettingFieldRef { return &(expr); }

// Element numbers run from 1 to 8, and a key is unique only within its element: "DisplayFileName"
// is in 2, 5 and 7. With kAlways a missing value becomes 0, false or empty; kWhenPresent keeps the
// number already in the model; kOnlyOne accepts nothing but 1 as true. Rows for the same element
// are written in table order.
const std::vector<SettingFileField> kFields = {
    {1, u"PageAnimation", K::kInteger, R::kAlways, FIELD(d.pageAnimation)},
    {1, u"ReadDirection", K::kInteger, R::kAlways, FIELD(d.readDirection)},
    {1, u"HorizontalSwipeFunction", K::kInteger, R::kAlways, FIELD(d.horizontalGestureMode)},
    {1, u"VerticalSwipeFunction", K::kInteger, R::kAlways, FIELD(d.verticalGestureMode)},
    {1, u"PressPageLeft", K::kInteger, R::kAlways, FIELD(d.pressPageLeft)},
    {1, u"LockScreen", K::kBoolean, R::kOnlyOne, FIELD(d.lockReadingScreen)},
    // A missing brightness would show a black page: it keeps its value.
    {1, u"LightDegree", K::kReal, R::kWhenPresent, FIELD(d.light)},
    {1, u"ShowStatusBar", K::kIntegerFlag, R::kAlways, FIELD(d.showStatusBar)},
    {1, u"ShowStartHelpBar", K::kIntegerFlag, R::kAlways, FIELD(d.startHelpBar)},
    {1, u"ShowVideoOutPut", K::kIntegerFlag, R::kAlways, FIELD(d.showVideoOutputBar)},
    {1, u"ScreenRemainsLit", K::kInteger, R::kAlways, FIELD(d.screenRemainsLit)},
    {1, u"PageLayoutMode", K::kInteger, R::kAlways, FIELD(d.pageLayoutMode)},
    {1, u"ReadingThemeType", K::kInteger, R::kAlways, FIELD(d.readingThemeType)},
    {1, u"ColumnMode", K::kInteger, R::kAlways, FIELD(d.columnMode)},
    {1, u"Hyphenation", K::kInteger, R::kAlways, FIELD(d.hyphenationLanguage)},
    {1, u"TurnPageMode", K::kIntegerFlag, R::kAlways, FIELD(d.turnPageMode)},

    {2, u"LineSpacing", K::kReal, R::kWhenPresent, FIELD(d.velmData->lineSpacing)},
    {2, u"ParaSpacing", K::kReal, R::kWhenPresent, FIELD(d.velmData->paraSpacing)},
    {2, u"DisplayFileName", K::kBoolean, R::kAlways, FIELD(d.velmData->displayFileName)},
    {2, u"DefaultFontName_CN", K::kFontName, R::kAlways, FIELD(d.velmData->defaultFontCn->fontName)},
    {2, u"DefaultFontPath_CN", K::kFontPath, R::kAlways, FIELD(d.velmData->defaultFontCn->fontPath)},
    {2, u"DefaultFontName_EN", K::kFontName, R::kAlways, FIELD(d.velmData->defaultFontEn->fontName)},
    {2, u"DefaultFontPath_EN", K::kFontPath, R::kAlways, FIELD(d.velmData->defaultFontEn->fontPath)},

    {3, u"Align", K::kInteger, R::kWhenPresent, FIELD(d.txtData->alignType)},
    {3, u"LineSpacing", K::kReal, R::kAlways, FIELD(d.txtData->lineSpacing)},
    {3, u"ParaSpacing", K::kReal, R::kAlways, FIELD(d.txtData->paraSpacing)},
    {3, u"ParaHeadSpacing", K::kInteger, R::kAlways, FIELD(d.txtData->firstLineIndentId)},
    {3, u"BlankLineStrategy", K::kInteger, R::kAlways, FIELD(d.txtData->blankLineStrategy)},
    {3, u"FontName_CN", K::kFontName, R::kAlways, FIELD(d.txtData->defaultFont->fontName)},
    {3, u"FontPath_CN", K::kFontPath, R::kAlways, FIELD(d.txtData->defaultFont->fontPath)},

    {4, u"HighlightColorR", K::kReal, R::kAlways, FIELD(d.highlightAnnotaionLine->lineColor->colorR)},
    {4, u"HighlightColorG", K::kReal, R::kAlways, FIELD(d.highlightAnnotaionLine->lineColor->colorG)},
    {4, u"HighlightColorB", K::kReal, R::kAlways, FIELD(d.highlightAnnotaionLine->lineColor->colorB)},
    {4, u"DeletelineColorR", K::kReal, R::kAlways, FIELD(d.deleteAnnotationline->lineColor->colorR)},
    {4, u"DeletelineColorG", K::kReal, R::kAlways, FIELD(d.deleteAnnotationline->lineColor->colorG)},
    {4, u"DeletelineColorB", K::kReal, R::kAlways, FIELD(d.deleteAnnotationline->lineColor->colorB)},
    {4, u"DeletelineStyle", K::kInteger, R::kAlways, FIELD(d.deleteAnnotationline->lineStyle)},
    {4, u"UnderlineColorR", K::kReal, R::kAlways, FIELD(d.underAnnotationline->lineColor->colorR)},
    {4, u"UnderlineColorG", K::kReal, R::kAlways, FIELD(d.underAnnotationline->lineColor->colorG)},
    {4, u"UnderlineColorB", K::kReal, R::kAlways, FIELD(d.underAnnotationline->lineColor->colorB)},
    {4, u"UnderlineStyle", K::kInteger, R::kAlways, FIELD(d.underAnnotationline->lineStyle)},
    {4, u"FreehandColorR", K::kReal, R::kAlways, FIELD(d.freehandAnnotationLine->lineColor->colorR)},
    {4, u"FreehandColorG", K::kReal, R::kAlways, FIELD(d.freehandAnnotationLine->lineColor->colorG)},
    {4, u"FreehandColorB", K::kReal, R::kAlways, FIELD(d.freehandAnnotationLine->lineColor->colorB)},
    {4, u"FreehandLineWidth", K::kReal, R::kAlways, FIELD(d.freehandAnnotationLine->lineWidth)},

    {5, u"DisplayFileName", K::kBoolean, R::kAlways, FIELD(d.pdfData->displayFileName)},
    {5, u"DefaultFontName_CN", K::kFontName, R::kAlways, FIELD(d.pdfData->defaultFont->fontName)},
    {5, u"DefaultFontPath_CN", K::kFontPath, R::kAlways, FIELD(d.pdfData->defaultFont->fontPath)},

    {6, u"OrviaID", K::kText, R::kAlways, FIELD(d.orviaID)},
    {6, u"Password", K::kText, R::kAlways, FIELD(d.orviaPassword)},
    {6, u"SyncBookmarks", K::kBoolean, R::kOnlyOne, FIELD(d.syncBookmarks)},
    {6, u"SyncAnnotations", K::kBoolean, R::kOnlyOne, FIELD(d.syncAnnotations)},
    {6, u"SyncNotes", K::kBoolean, R::kOnlyOne, FIELD(d.syncNotes)},
    {6, u"SyncFreelines", K::kBoolean, R::kOnlyOne, FIELD(d.syncFreelines)},

    {7, u"DisplayFileName", K::kBoolean, R::kAlways, FIELD(d.epubData->displayFileName)},
    {7, u"DefaultFontName_CN", K::kFontName, R::kAlways, FIELD(d.epubData->defaultFontCn->fontName)},
    {7, u"DefaultFontPath_CN", K::kFontPath, R::kAlways, FIELD(d.epubData->defaultFontCn->fontPath)},
    {7, u"DefaultFontName_EN", K::kFontName, R::kAlways, FIELD(d.epubData->defaultFontEn->fontName)},
    {7, u"DefaultFontPath_EN", K::kFontPath, R::kAlways, FIELD(d.epubData->defaultFontEn->fontPath)},
    {7, u"Align", K::kInteger, R::kWhenPresent, FIELD(d.epubData->alignType)},
    {7, u"LineSpacing", K::kReal, R::kWhenPresent, FIELD(d.epubData->lineSpacing)},
    {7, u"ParaSpacing", K::kReal, R::kWhenPresent, FIELD(d.epubData->paraSpacing)},
    {7, u"ParaHeadSpacing", K::kInteger, R::kWhenPresent, FIELD(d.epubData->firstLineIndentId)},

    {8, u"TextColorR", K::kReal, R::kAlways, FIELD(d.customReadingColor->textColor->colorR)},
    {8, u"TextColorG", K::kReal, R::kAlways, FIELD(d.customReadingColor->textColor->colorG)},
    {8, u"TextColorB", K::kReal, R::kAlways, FIELD(d.customReadingColor->textColor->colorB)},
    {8, u"TextColorBrightness", K::kReal, R::kWhenPresent, FIELD(d.customReadingColor->textColor->brightness)},
    {8, u"TextColorKnobPointX", K::kReal, R::kAlways, FIELD(d.customReadingColor->textColor->knobX)},
    {8, u"TextColorKnobPointY", K::kReal, R::kAlways, FIELD(d.customReadingColor->textColor->knobY)},
    {8, u"BgColorR", K::kReal, R::kAlways, FIELD(d.customReadingColor->bgColor->colorR)},
    {8, u"BgColorG", K::kReal, R::kAlways, FIELD(d.customReadingColor->bgColor->colorG)},
    {8, u"BgColorB", K::kReal, R::kAlways, FIELD(d.customReadingColor->bgColor->colorB)},
    {8, u"BgColorBrightness", K::kReal, R::kWhenPresent, FIELD(d.customReadingColor->bgColor->brightness)},
    {8, u"BgColorKnobPointX", K::kReal, R::kAlways, FIELD(d.customReadingColor->bgColor->knobX)},
    {8, u"BgColorKnobPointY", K::kReal, R::kAlways, FIELD(d.customReadingColor->bgColor->knobY)},
};

#undef FIELD

} // namespace

// The table lives as long as the process and does not change, so pointers to its rows may be kept.
const std::vector<SettingFileField>& SettingFileFields() { return kFields; }

const char* SettingElementName(int element)
{
    // Slot 0 is a filler that lets the element number serve as the index directly.
    static const char* const kNames[] = {"", "general", "VELM", "TXT", "lines", "PDF", "account", "EPUB", "colours"};
    return element >= 1 && element <= 8 ? kNames[element] : "";
}

// Takes names such as "TXT.Align", which finds the row with element 3 and key "Align".
// "general.Align" finds nothing, because that key is not listed under element 1.
const SettingFileField* FindSettingFileField(std::string_view name)
{
    // Splits at the first dot; no element name contains one.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return nullptr;
    const std::string_view element = name.substr(0, dot);
    const std::string_view key = name.substr(dot + 1);
    for (const SettingFileField& field : kFields) {
        // The equal length is needed by the loop below, which indexes both keys with one counter,
        // and it keeps a mere prefix from matching.
        if (element != SettingElementName(field.element) || key.size() != field.key.size())
            continue;
        bool same = true;
        // Compares a byte with a UTF-16 unit, which works because the keys are ASCII. The cast
        // stops a byte of 0x80 or more from turning negative where char is signed.
        for (size_t i = 0; i < key.size() && same; ++i)
            same = static_cast<unsigned char>(key[i]) == field.key[i];
        if (same)
            return &field;
    }
    return nullptr;
}

// None means that the value has no usable number, and the caller chooses the fallback. Text is not
// parsed: "5" gives none.
std::optional<int32_t> SettingIntegerOf(const pf::CValue& value)
{
    switch (value.Kind()) {
    case pf::EValueKind::kBoolean:
        return value.AsBool() ? 1 : 0;
    // For example 4294967297, which is 2 to the 32nd plus 1, gives 1.
    case pf::EValueKind::kInteger:
        // A number's integer value keeps its low 32 bits, as a stored number
        // read as an int does.
        return static_cast<int32_t>(static_cast<uint32_t>(value.AsUnsigned()));
    case pf::EValueKind::kReal: {
        const double real = value.AsReal();
        // NaN and the infinities have no integer to stand for them.
        if (!std::isfinite(real))
            return std::nullopt;
        constexpr double kLow = std::numeric_limits<int32_t>::min();
        constexpr double kHigh = std::numeric_limits<int32_t>::max();
        // Limits before converting, since a cast of a double outside the int32_t range is
        // undefined. 2.9 gives 2, -2.9 gives -2 and 3000000000.0 gives 2147483647.
        return static_cast<int32_t>(real < kLow ? kLow : (real > kHigh ? kHigh : std::trunc(real)));
    }
    default:
        return std::nullopt;
    }
}

std::optional<float> SettingRealOf(const pf::CValue& value)
{
    switch (value.Kind()) {
    case pf::EValueKind::kBoolean:
        return value.AsBool() ? 1.0f : 0.0f;
    case pf::EValueKind::kInteger:
        // The accessor follows the sign kind, so that a large unsigned number is not read as a
        // negative one.
        return value.IsUnsigned() ? static_cast<float>(value.AsUnsigned()) : static_cast<float>(value.AsInteger());
    case pf::EValueKind::kReal: {
        const float real = static_cast<float>(value.AsReal());
        // Tested after narrowing, so it also refuses a double that is finite but too large for a
        // float, such as 1e300.
        if (!std::isfinite(real))
            return std::nullopt;
        return real;
    }
    default:
        return std::nullopt;
    }
}

// Tests against zero without truncating first, so 0.5 is true here although SettingIntegerOf makes
// it 0.
std::optional<bool> SettingBoolOf(const pf::CValue& value)
{
    switch (value.Kind()) {
    case pf::EValueKind::kBoolean:
        return value.AsBool();
    case pf::EValueKind::kInteger:
        // Looks at the whole number and not its low 32 bits: 4294967296 is true here.
        return value.AsUnsigned() != 0;
    case pf::EValueKind::kReal: {
        const double real = value.AsReal();
        // NaN compares unequal to 0 and would otherwise count as true.
        if (std::isnan(real))
            return std::nullopt;
        return real != 0;
    }
    default:
        return std::nullopt;
    }
}

// Returns a copy, so the result outlives the value. An empty text is still a text and differs from
// none.
std::optional<std::u16string> SettingTextOf(const pf::CValue& value)
{
    if (const std::u16string* text = value.TextValue())
        return *text;
    return std::nullopt;
}

// Gives null for an index past the end, a root that is no array and an element that is no
// dictionary, so callers need to test only IsNull.
pf::CValue SettingElement(const pf::CValue& settings, size_t index)
{
    if (index >= settings.Count() || !settings.ArrayItems())
        return {};
    pf::CValue element = settings.At(index);
    return element.DictionaryEntries() ? element : pf::CValue();
}

namespace {

template <class T>
T* As(const SettingFileField& field, BookSettingData& data)
{
    // The pointer leads into the caller's data. A row whose member type does not fit T makes
    // std::get throw instead of returning a wrong pointer.
    return std::get<T*>(field.field(data));
}

// The rows' functions take a mutable object, while the two callers hold a const one. Both only
// read through the result, and it must stay that way, as the object may really be const.
BookSettingData& Mutable(const BookSettingData& data) { return const_cast<BookSettingData&>(data); }

} // namespace

// Moves a path from an earlier Documents folder to the present one: "/old/Documents/Fonts/a.ttf"
// keeps "Fonts/a.ttf" and gets the current folder in front. A path without "/Documents/" is
// returned as it is.
std::optional<std::u16string> RestoreFontPath(const std::optional<std::u16string>& stored, bool* restored)
{
    // Cleared first, so the flag is also defined on the early returns.
    if (restored)
        *restored = false;
    if (!stored || stored->empty())
        return stored;
    constexpr std::u16string_view kDocuments = u"/Documents/";
    const size_t at = stored->find(kDocuments);
    if (at == std::u16string::npos)
        return stored;
    if (restored)
        *restored = true;
    // The offset skips all 11 characters of "/Documents/", so the rest starts without a slash.
    return SettingOptionsDataOperation::getPathAbsoluted(std::u16string_view(*stored).substr(at + kDocuments.size()));
}

// Replaces each unit that XML 1.0 cannot carry with U+FFFD. One unit takes the place of one, so
// the length stays the same and text that was already fine comes back equal.
std::u16string StorableText(std::u16string_view text)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        // Below 0x20 XML allows only tab, line feed and carriage return; a unit of 0x01 is
        // replaced.
        bool carried = c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
        if (c == 0xFFFE || c == 0xFFFF)
            carried = false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate counts only together with a low one right after it: D83D DE00
            // stays, while D83D 0041 becomes FFFD 0041. The length is tested first to keep the
            // look ahead inside the text.
            carried = i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF;
            if (carried) {
                // Steps over the low half, which the next round would otherwise take for a lone
                // one.
                ++i;
                continue;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // Low halves of valid pairs were skipped above, so one that gets here stands alone.
            carried = false;
        }
        if (!carried)
            out[i] = 0xFFFD;
    }
    return out;
}

// Builds the dictionary for one element from its rows. Each row is written whatever its read rule,
// so the result is complete; a number without rows gives an empty dictionary.
pf::CValue SettingElementOf(const BookSettingData& data, int element)
{
    BookSettingData& d = Mutable(data);
    const pf::CValue dict = pf::CValue::Dictionary();
    for (const SettingFileField& field : kFields) {
        if (field.element != element)
            continue;
        pf::CValue value;
        switch (field.kind) {
        case K::kInteger:
            value = pf::CValue::Integer(*As<int32_t>(field, d));
            break;
        case K::kReal:
            value = pf::CValue::Real(*As<float>(field, d));
            break;
        case K::kBoolean:
            value = pf::CValue::Boolean(*As<bool>(field, d));
            break;
        case K::kIntegerFlag:
            // Stored as the number 1 or 0, not as a property-list boolean, which is the difference
            // between the two flag kinds.
            value = pf::CValue::Integer(*As<bool>(field, d) ? 1 : 0);
            break;
        case K::kText:
            // The file has no form for an absent text, so it is written as "" and reads back as
            // present but empty.
            value =
                pf::CValue::Text(StorableText(As<std::optional<std::u16string>>(field, d)->value_or(std::u16string())));
            break;
        case K::kFontName:
            value = pf::CValue::Text(StorableText(*As<std::u16string>(field, d)));
            break;
        case K::kFontPath:
            // The path is made relative before the character pass, and no result is written as "".
            value = pf::CValue::Text(StorableText(
                SettingOptionsDataOperation::getPathRelative(*As<std::u16string>(field, d)).value_or(u"")));
            break;
        }
        dict.Set(field.key, std::move(value));
    }
    return dict;
}

// Stores one file value in the model; a null value stands for a missing key. Each call touches one
// member, so elements can be read in any order.
void ReadSettingField(const SettingFileField& field, const pf::CValue& value, BookSettingData& data)
{
    const bool whenPresent = field.read == R::kWhenPresent;
    switch (field.kind) {
    case K::kInteger:
        // A missing "Align" keeps the model's value, while a missing "PageAnimation" becomes 0. A
        // value of the wrong kind is treated like a missing one.
        if (const std::optional<int32_t> number = SettingIntegerOf(value); number || !whenPresent)
            *As<int32_t>(field, data) = number.value_or(0);
        break;
    case K::kReal:
        if (const std::optional<float> number = SettingRealOf(value); number || !whenPresent)
            *As<float>(field, data) = number.value_or(0.0f);
        break;
    case K::kBoolean:
    // Both flag kinds read alike, so a file may hold either a boolean or a number. A stored 2 is
    // true under kAlways but false under kOnlyOne, and a missing value is false under both.
    // kWhenPresent has no effect on flags.
    case K::kIntegerFlag:
        *As<bool>(field, data) =
            field.read == R::kOnlyOne ? SettingIntegerOf(value) == 1 : SettingBoolOf(value).value_or(false);
        break;
    // The one kind that keeps "missing" apart from "empty" in the model.
    case K::kText:
        *As<std::optional<std::u16string>>(field, data) = SettingTextOf(value);
        break;
    case K::kFontName:
        *As<std::u16string>(field, data) = SettingTextOf(value).value_or(std::u16string());
        break;
    // Done while reading, so the model holds a path usable in this installation, whereas the file
    // holds the relative form.
    case K::kFontPath:
        *As<std::u16string>(field, data) = RestoreFontPath(SettingTextOf(value)).value_or(std::u16string());
        break;
    }
}

// Gives the form that SetSettingFieldText takes back. An absent text and an empty one look the
// same here.
std::string SettingFieldText(const SettingFileField& field, const BookSettingData& data)
{
    BookSettingData& d = Mutable(data);
    switch (field.kind) {
    case K::kInteger:
        return std::to_string(*As<int32_t>(field, d));
    case K::kReal: {
        char text[32];
        // Writes the shortest digits that read back as the same float, so 0.1f gives "0.1". That
        // fits well within 32 characters; no terminator is added, hence the end pointer below.
        const auto end = std::to_chars(text, text + sizeof text, *As<float>(field, d));
        return std::string(text, end.ptr);
    }
    case K::kBoolean:
        return *As<bool>(field, d) ? "true" : "false";
    case K::kIntegerFlag:
        return *As<bool>(field, d) ? "1" : "0";
    case K::kText:
        return pf::ToUTF8(As<std::optional<std::u16string>>(field, d)->value_or(std::u16string()));
    case K::kFontName:
        return pf::ToUTF8(*As<std::u16string>(field, d));
    case K::kFontPath:
        return pf::ToUTF8(SettingOptionsDataOperation::getPathRelative(*As<std::u16string>(field, d)).value_or(u""));
    }
    return {};
}

// Parses into a local first and assigns last, so a refused text leaves the model unchanged. The
// row's read rule plays no part here.
bool SetSettingFieldText(const SettingFileField& field, std::string_view text, BookSettingData& data)
{
    switch (field.kind) {
    case K::kInteger: {
        int32_t number = 0;
        const auto end = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be the number: "12px", " 12" and "+12" are refused, and so is
        // 2147483648, which does not fit.
        if (text.empty() || end.ec != std::errc() || end.ptr != text.data() + text.size())
            return false;
        *As<int32_t>(field, data) = number;
        return true;
    }
    case K::kReal: {
        float number = 0;
        const auto end = std::from_chars(text.data(), text.data() + text.size(), number);
        // The finite test is needed because from_chars also accepts "inf" and "nan".
        if (text.empty() || end.ec != std::errc() || end.ptr != text.data() + text.size() || !std::isfinite(number))
            return false;
        *As<float>(field, data) = number;
        return true;
    }
    case K::kBoolean:
    case K::kIntegerFlag:
        // The spelling is exact, so "True" and "yes" are refused. Both flag kinds accept both
        // forms, although SettingFieldText gives each its own.
        if (text == "1" || text == "true")
            *As<bool>(field, data) = true;
        else if (text == "0" || text == "false")
            *As<bool>(field, data) = false;
        else
            return false;
        return true;
    case K::kText:
    case K::kFontName:
    case K::kFontPath: {
        // Invalid UTF-8 is refused as a whole rather than stored with replaced characters. An
        // empty text is valid and clears the field.
        std::optional<std::u16string> value = pf::FromUTF8Strict(text);
        if (!value)
            return false;
        // A stored font path is taken as the file holds it: under Documents
        // it continues this installation's Documents folder.
        if (field.kind == K::kFontPath)
            value = RestoreFontPath(value);
        if (field.kind == K::kText)
            *As<std::optional<std::u16string>>(field, data) = std::move(value);
        else
            *As<std::u16string>(field, data) = std::move(*value);
        return true;
    }
    }
    // Reached only if the kind is none of those listed above.
    return false;
}
