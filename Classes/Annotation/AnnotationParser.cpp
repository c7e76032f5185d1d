/*
 * Turns annotation objects into ReadingData XML and back, and their colours, points, rectangles
 * and line styles into short texts and back. saveAnnotation walks the list, picks a writer by type
 * and returns UTF-8 bytes; loadAnnotation parses such bytes, and getAnnotations picks a reader by
 * element name, filling the base data first and the kind's own data after it. Attribute reading is
 * lenient: a missing or unreadable value becomes zero, empty or a default and does not fail the
 * load. Below an annotation's element, children are recognised by count and position, not by name,
 * so the shape the writers produce is part of the format.
 */
#include "Classes/Annotation/AnnotationParser.h"

#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>

namespace {

// Indexed by style - 1, so the order must follow the style constants: style 3 is "Dot". The names
// are stored in files, and changing one would make older texts read as solid.
constexpr std::u16string_view kLineStyleNames[] = {u"Solid", u"Dash", u"Dot", u"DotDash"};

// Parts between single blanks, empty parts included.
std::vector<std::u16string_view> SplitAtBlanks(std::u16string_view text)
{
    // The views point into the caller's text, which must outlive them. There is at least one part
    // even for an empty text, and "1  2" with two blanks gives "1", "" and "2", which matters to
    // callers that count parts.
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(u' ', start);
        if (blank == std::u16string_view::npos) {
            // After a trailing blank, start equals the text's length, which substr accepts, so a
            // last empty part is added.
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

// Appends the value with two decimals and a dot in any locale. For 12.345678, scaled is 1234.5678,
// whole 1234 and fraction 0.5678; that is clear of 0.5, so hundredths becomes 1235 and "12.35" is
// appended.
void AppendFixed2(std::string& out, double value)
{
    // Most values are short and their hundredths lie well clear of a tie:
    // then the nearest whole number of hundredths is what the exact
    // conversion below prints, found without it. 100 times a value below
    // 1e9 is off by less than 2e-5, far inside the margin kept from a tie.
    if (const double magnitude = std::fabs(value); magnitude < 1e9) {
        const double scaled = magnitude * 100.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-4) {
            const uint64_t hundredths = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            // Filled from the back. Below 1e9, rounding included, there are at most ten unit
            // digits, a dot, two decimals and a sign: 14 of the 32 characters.
            char digits[32];
            char* end = digits + sizeof digits;
            char* p = end;
            *--p = static_cast<char>('0' + hundredths % 10);
            *--p = static_cast<char>('0' + hundredths / 10 % 10);
            *--p = '.';
            uint64_t units = hundredths / 100;
            // Runs at least once, so 0.05 gets its leading zero and does not print as ".05".
            do {
                *--p = static_cast<char>('0' + units % 10);
                units /= 10;
            } while (units != 0);
            // The sign bit is asked, not value < 0, so that -0.0 prints as "-0.00", the same as
            // to_chars prints it below.
            if (std::signbit(value))
                *--p = '-';
            out.append(p, end);
            return;
        }
    }
    // Near ties, values from 1e9 up, infinities and NaN end here. One such tie is 0.125, whose
    // scaled fraction is exactly 0.5; to_chars decides it from the exact binary value.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
}

// A component written as read must read back as the same step: the float
// nearest k/255 times 255 may fall just short of k, and truncating that
// would darken a stored colour by one step on every save.
int ComponentStep(float component)
{
    // Values between two steps go to the lower one: 0.5 gives 127.5 + 0.001, so 127. Only a
    // product within 0.001 of the next step is lifted to it.
    return static_cast<int>(std::trunc(static_cast<double>(component) * 255.0 + 1e-3));
}

// A number of the text as a float. One beyond the float range reads as 0,
// as text that is no number does: a stroke or width of infinity would be
// written back as text that reads as 0, so the object would not survive
// a save.
float FloatOf(std::u16string_view text)
{
    const float value = static_cast<float>(pf::LeadingReal(text));
    return std::isfinite(value) ? value : 0.0f;
}

// Widths are written as whole numbers of the int range.
long long WholeWidth(float width)
{
    // NaN must leave before the clamp: std::clamp would hand it through, and converting NaN to an
    // integer is undefined.
    if (std::isnan(width))
        return 0;
    // Both bounds are powers of two and so exact as floats; long long has room for the upper one,
    // which an int could not hold. The cast drops the fraction: 2.7 is written as 2, and 0.5 as 0,
    // which setWidth turns into 1.0 when the text is read back.
    return static_cast<long long>(std::clamp(width, -2147483648.0f, 2147483648.0f));
}

// Text that is all ASCII (numbers, times, most names) widens unit by unit;
// anything else goes through the UTF-8 decoder.
std::u16string TextFromUTF8(std::string_view utf8)
{
    // The cast is needed where char is signed: there a byte of 0x80 or more is negative and would
    // never compare as large.
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return pf::FromUTF8(utf8);
    }
    return std::u16string(utf8.begin(), utf8.end());
}

void AppendInt(std::string& out, long long value)
{
    // The longest long long takes 20 characters with its sign. to_chars adds no terminator, so the
    // end comes from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Writes red, green and blue as whole steps of 255 with single blanks. The highlight's yellow,
// 1.0, 239/255 and 113/255, becomes "255 239 113". Alpha is not written, and fromNSString2Color
// returns opaque colours.
std::string ColorUTF8(const pf::CColor& color)
{
    std::string out;
    AppendInt(out, ComponentStep(color.red));
    out.push_back(' ');
    AppendInt(out, ComponentStep(color.green));
    out.push_back(' ');
    AppendInt(out, ComponentStep(color.blue));
    return out;
}

// Writes all coordinates as one run with nothing special between points: (1, 2) and (3.5, 4) give
// "1.00 2.00 3.50 4.00". Exactly one blank may separate them, since SplitAtBlanks would see a
// second one as an extra empty part and the pairs would shift.
std::string PointsUTF8(const std::vector<pf::CPoint>& points)
{
    std::string out;
    // An estimate of 16 characters a point to spare reallocations; longer texts still grow the
    // string.
    out.reserve(points.size() * 16);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            out.push_back(' ');
        AppendFixed2(out, points[i].x);
        out.push_back(' ');
        AppendFixed2(out, points[i].y);
    }
    return out;
}

std::string PointUTF8(const pf::CPoint& point)
{
    std::string out;
    AppendFixed2(out, point.x);
    out.push_back(' ');
    AppendFixed2(out, point.y);
    return out;
}

} // namespace

std::optional<std::u16string> AnnotationParser::fromColor2NSString(const std::optional<pf::CColor>& color)
{
    if (!color)
        return std::nullopt;
    return TextFromUTF8(ColorUTF8(*color));
}

// Needs at least three parts and ignores those after the third. "255 239 113" gives 1.0, 239/255
// and 113/255. No value is returned for absent, empty or short text, which lets the setColor
// overrides fall back to their own default.
std::optional<pf::CColor> AnnotationParser::fromNSString2Color(const std::optional<std::u16string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    const auto parts = SplitAtBlanks(*text);
    if (parts.size() < 3)
        return std::nullopt;
    const auto step = [](std::u16string_view part) { return static_cast<double>(pf::LeadingInteger(part)) / 255.0; };
    return pf::MakeColor(step(parts[0]), step(parts[1]), step(parts[2]), 1.0);
}

// An empty stroke gives no text at all here, whereas savefreeline2XMLElement calls PointsUTF8
// itself and writes an empty Points element.
std::optional<std::u16string> AnnotationParser::fromPoints2NSString(const std::vector<pf::CPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    return TextFromUTF8(PointsUTF8(points));
}

std::optional<std::vector<pf::CPoint>> AnnotationParser::fromNSString2Points(const std::optional<std::u16string>& text)
{
    if (!text)
        return std::nullopt;
    const auto parts = SplitAtBlanks(*text);
    // With an odd count the pairs can't be matched, so the whole list is refused. That covers the
    // empty text, which splits into one part, and "1 2 " with its trailing blank, which splits
    // into three.
    if (parts.size() % 2 != 0)
        return std::nullopt;
    std::vector<pf::CPoint> points;
    points.reserve(parts.size() / 2);
    for (size_t i = 0; i < parts.size(); i += 2)
        points.push_back({FloatOf(parts[i]), FloatOf(parts[i + 1])});
    return points;
}

std::u16string AnnotationParser::fromPoint2NSString(const pf::CPoint& point) { return TextFromUTF8(PointUTF8(point)); }

// Splits at the first blank only and, unlike the list reader, does not count parts, so text after
// the second number does not void the point. Absent text or text without a blank gives a default
// point.
pf::CPoint AnnotationParser::fromNSString2Point(const std::optional<std::u16string>& text)
{
    if (!text)
        return {};
    const size_t blank = text->find(u' ');
    if (blank == std::u16string::npos)
        return {};
    const std::u16string_view view(*text);
    return {FloatOf(view.substr(0, blank)), FloatOf(view.substr(blank + 1))};
}

// Origin x, origin y, width and height, in the order fromNSString2Rect takes them.
std::u16string AnnotationParser::fromRect2NSString(const pf::CRect& rect)
{
    std::string out;
    AppendFixed2(out, rect.origin.x);
    out.push_back(' ');
    AppendFixed2(out, rect.origin.y);
    out.push_back(' ');
    AppendFixed2(out, rect.size.width);
    out.push_back(' ');
    AppendFixed2(out, rect.size.height);
    return TextFromUTF8(out);
}

pf::CRect AnnotationParser::fromNSString2Rect(const std::optional<std::u16string>& text)
{
    if (!text)
        return {};
    const auto parts = SplitAtBlanks(*text);
    // Missing parts stay 0 and parts after the fourth are ignored: "10 20 30" gives width 30 and
    // height 0.
    float values[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < parts.size(); ++i)
        values[i] = FloatOf(parts[i]);
    return pf::MakeRect(values[0], values[1], values[2], values[3]);
}

std::optional<std::u16string> AnnotationParser::fromLineStyle2NSString(int32_t style)
{
    // The range check guards the table index below. A style outside it has no name;
    // SetStyleAttribute then writes an empty attribute, which reads back as solid.
    if (style < kMKAnnLineStyleSolid || style > kMKAnnLineStyleDotDash)
        return std::nullopt;
    return std::u16string(kLineStyleNames[style - 1]);
}

int32_t AnnotationParser::fromNSString2LineStyle(const std::optional<std::u16string>& text)
{
    if (text) {
        for (int32_t i = 0; i < 4; ++i) {
            // The whole name must match, case included. "DotDash" is found at i = 3 and gives 4;
            // an unknown or missing name ends as solid.
            if (*text == kLineStyleNames[i])
                return i + 1;
        }
    }
    return kMKAnnLineStyleSolid;
}

namespace {

void SetAttribute(pugi::xml_node element, const char* name, const std::u16string& value)
{
    // append_attribute adds without looking for an attribute of the same name, and lookups find
    // the first one, so a name must be set once per element. pugixml copies the value, which is
    // why a temporary string will do.
    element.append_attribute(name).set_value(pf::ToUTF8(value).c_str());
}

void SetAttribute(pugi::xml_node element, const char* name, const char* value)
{
    element.append_attribute(name).set_value(value);
}

void SetIntAttribute(pugi::xml_node element, const char* name, long long value)
{
    element.append_attribute(name).set_value(value);
}

// Keeps a missing attribute apart from an empty one. getNotefromElement depends on this to decide
// whether to try its second spelling.
std::optional<std::u16string> Attribute(pugi::xml_node element, const char* name)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return std::nullopt;
    return TextFromUTF8(attribute.value());
}

// A number attribute widened on the stack when it is short ASCII, as
// numbers are; the text's own leading value is read either way.
template <typename Read>
auto NumberAttribute(pugi::xml_node element, const char* name, Read read) -> decltype(read(std::u16string_view()))
{
    // For a missing attribute pugixml returns an empty string, not null, so the loop stops at once
    // and read gets an empty view.
    const char* value = element.attribute(name).value();
    char16_t wide[64];
    size_t n = 0;
    for (; value[n] != '\0' && n < std::size(wide); ++n) {
        if (static_cast<unsigned char>(value[n]) >= 0x80)
            break;
        wide[n] = static_cast<char16_t>(value[n]);
    }
    // The loop also stops at a non-ASCII byte or after 64 units, and then value[n] is not the
    // terminator and the whole text is decoded. A text of exactly 64 ASCII characters still takes
    // this short way.
    if (value[n] == '\0')
        return read(std::u16string_view(wide, n));
    return read(pf::FromUTF8(value));
}

// Numbers read the way the text's own integer value reads: absent or not a
// number gives 0.
int64_t IntAttribute(pugi::xml_node element, const char* name)
{
    return NumberAttribute(element, name, [](std::u16string_view text) { return pf::LeadingInteger(text); });
}

float FloatAttribute(pugi::xml_node element, const char* name)
{
    return NumberAttribute(element, name, [](std::u16string_view text) { return FloatOf(text); });
}

std::u16string TextAttribute(pugi::xml_node element, const char* name)
{
    auto text = Attribute(element, name);
    return text ? std::move(*text) : std::u16string();
}

// The number of child nodes of every kind, counted up to limit: the
// reader's shape rules count them all, and need no more than a few.
size_t ChildCount(pugi::xml_node element, size_t limit = 3)
{
    // Callers compare the result with 1 or 2, so 3 is the smallest limit that still tells exactly
    // two children from more. A smaller one would make long lists pass as valid.
    size_t count = 0;
    for (pugi::xml_node child = element.first_child(); child && count < limit; child = child.next_sibling())
        ++count;
    return count;
}

// The text of a node: its own value for a text node, else its first text child.
std::u16string NodeText(pugi::xml_node node)
{
    // A text node here means the annotation's element holds its text directly, without a Points or
    // Content element around it; both shapes read alike.
    if (IsXmlTextNode(node))
        return TextFromUTF8(node.value());
    pugi::xml_node first = node.first_child();
    if (first && IsXmlTextNode(first))
        return TextFromUTF8(first.value());
    return {};
}

// Starts the element of a kind: appends it to parent and writes the base attributes. pugi nodes
// are handles into the document's tree, so the attached wrapper and the returned node name the
// same element.
pugi::xml_node AppendKind(CXMLDOMNode& parent, const char* name, const CMKAnnotationObject& object)
{
    pugi::xml_node element = parent.Element().append_child(name);
    CXMLDOMNode handle;
    handle.Attach(element);
    AnnotationParser::saveBaseData2XMLElement(handle, object);
    return element;
}

void SetColorAttribute(pugi::xml_node element, const CMKAnnotationObject& object)
{
    // No colour is written as an empty attribute, which fromNSString2Color reads as no colour
    // again. The temporary string lives until the end of this statement, long enough to be copied.
    SetAttribute(element, "Color", object.color() ? ColorUTF8(*object.color()).c_str() : "");
}

void SetStyleAttribute(pugi::xml_node element, int32_t style)
{
    SetAttribute(element, "Style", AnnotationParser::fromLineStyle2NSString(style).value_or(u""));
}

// Adds the one child a text mark may have; with a second one ReadTextMarkReference would drop the
// reference. An object without a reference still gets the full structure, with default positions.
void AppendRefContent(pugi::xml_node element, const CMKAnnTextBlockObject& object)
{
    CXMLDOMNode handle;
    handle.Attach(element);
    AnnotationParser::saveRefContentObject2XMLElement(handle, object.refObject().get());
}

void AppendTextChild(pugi::xml_node element, const char* name, const std::string& utf8)
{
    pugi::xml_node child = element.append_child(name);
    // The named child is written even for empty text, so the element keeps its single child; it
    // then has no text node and NodeText returns an empty text.
    if (!utf8.empty())
        child.append_child(pugi::node_pcdata).set_value(utf8.c_str());
}

void ReadTextMarkReference(const CXMLDOMNode& element, CMKAnnTextBlockObject& object)
{
    const pugi::xml_node node = element.Element();
    // Accepts one shape only: a single child that itself has a single child, as in RefContent
    // around SegmentReference. Otherwise the object's reference is left as it was, while the
    // colour and other attributes read before remain.
    if (ChildCount(node) != 1 || ChildCount(node.first_child()) != 1)
        return;
    auto reference = std::make_shared<CMKRefContentObject>();
    CXMLDOMNode handle;
    handle.Attach(node.first_child());
    AnnotationParser::getRefContentObjfromXMLElement(handle, *reference);
    // Set even if the segment did not hold exactly two positions; the reference then keeps the
    // positions it was constructed with.
    object.setRefObject(std::move(reference));
}

// Shared by underlines and cross-lines. The setters supply the defaults: no colour becomes red,
// and a missing or unreadable width reads as 0 and becomes 1.0. A missing style reads as solid.
void ReadLineMark(const CXMLDOMNode& element, CMKAnnLineMarkObject& object)
{
    const pugi::xml_node node = element.Element();
    object.setColor(AnnotationParser::fromNSString2Color(Attribute(node, "Color")));
    object.setWidth(FloatAttribute(node, "Width"));
    object.setStyle(AnnotationParser::fromNSString2LineStyle(Attribute(node, "Style")));
    ReadTextMarkReference(element, object);
}

// Reverses the signed form of saveRefContentPos2XMLElement: 4294967295 was written as "-1", is
// read as the 64-bit -1 and wraps back to 4294967295 in the cast to uint32_t. A missing attribute
// gives 0.
std::shared_ptr<CMKRefPosObject> ReadPosition(pugi::xml_node node)
{
    return std::make_shared<CMKRefPosObject>(
        static_cast<uint32_t>(IntAttribute(node, "ObjID")), static_cast<uint32_t>(IntAttribute(node, "PageNum")),
        static_cast<uint32_t>(IntAttribute(node, "ObjElemIndex")),
        static_cast<uint32_t>(IntAttribute(node, "ParaIndex")), static_cast<uint32_t>(IntAttribute(node, "ElemIndex")));
}

} // namespace

// Colour is not written here although getBaseDatafromXMLElement reads it: the writers of coloured
// kinds add it themselves, and notes and bookmarks are written without one.
void AnnotationParser::saveBaseData2XMLElement(CXMLDOMNode& element, const CMKAnnotationObject& object)
{
    SetAttribute(element.Element(), "CreateTime", object.createdTime());
    SetAttribute(element.Element(), "Author", object.author());
}

void AnnotationParser::saveRefContentPos2XMLElement(CXMLDOMNode& element, const CMKRefPosObject* object)
{
    // A null position is written as a default one, so the element has its five attributes either
    // way.
    const CMKRefPosObject pos = object ? *object : CMKRefPosObject();
    pugi::xml_node node = element.Element();
    // Written as signed numbers: the readers take the text's integer value.
    SetIntAttribute(node, "ObjID", static_cast<int32_t>(pos.nRefID()));
    SetIntAttribute(node, "PageNum", static_cast<int32_t>(pos.nPageNumber()));
    SetIntAttribute(node, "ObjElemIndex", static_cast<int32_t>(pos.nObjectElemIndex()));
    SetIntAttribute(node, "ParaIndex", static_cast<int32_t>(pos.nParaIndex()));
    SetIntAttribute(node, "ElemIndex", static_cast<int32_t>(pos.nParaElemIndex()));
}

void AnnotationParser::saveRefContentObject2XMLElement(CXMLDOMNode& element, const CMKRefContentObject* object)
{
    pugi::xml_node segment = element.Element().append_child("RefContent").append_child("SegmentReference");
    CXMLDOMNode start, end;
    // Start must be appended before End: the reader takes the first child as the start and the
    // second as the end, whatever their names.
    start.Attach(segment.append_child("Start"));
    end.Attach(segment.append_child("End"));
    saveRefContentPos2XMLElement(start, object ? object->startPos().get() : nullptr);
    saveRefContentPos2XMLElement(end, object ? object->endPos().get() : nullptr);
}

void AnnotationParser::saveHightlight2XMLElement(CXMLDOMNode& parent, const CMKAnnHighlightObject& object)
{
    pugi::xml_node element = AppendKind(parent, "Highlight", object);
    SetColorAttribute(element, object);
    AppendRefContent(element, object);
}

void AnnotationParser::saveUnderline2XMLElement(CXMLDOMNode& parent, const CMKAnnUnderlineObject& object)
{
    pugi::xml_node element = AppendKind(parent, "UnderLine", object);
    SetColorAttribute(element, object);
    SetStyleAttribute(element, object.style());
    // One byte is held back for the terminator, which to_chars does not write. The largest finite
    // float needs 39 digits, a dot and six decimals, 46 characters, so it fits. A width of 1.5
    // becomes "1.500000", where cross-lines and pencils write whole numbers.
    char width[64];
    const auto printed = std::to_chars(width, width + sizeof width - 1, static_cast<double>(object.width()),
                                       std::chars_format::fixed, 6);
    *printed.ptr = '\0';
    SetAttribute(element, "Width", width);
    AppendRefContent(element, object);
}

void AnnotationParser::saveDeleteline2XMLElement(CXMLDOMNode& parent, const CMKAnnCrosslineObject& object)
{
    pugi::xml_node element = AppendKind(parent, "DeleteLine", object);
    SetColorAttribute(element, object);
    SetStyleAttribute(element, object.style());
    SetIntAttribute(element, "Width", WholeWidth(object.width()));
    AppendRefContent(element, object);
}

void AnnotationParser::savefreeline2XMLElement(CXMLDOMNode& parent, const CMKAnnPencilObject& object)
{
    pugi::xml_node element = AppendKind(parent, "Freehand", object);
    SetIntAttribute(element, "PageNum", object.nPageNumber());
    SetColorAttribute(element, object);
    SetIntAttribute(element, "Width", WholeWidth(object.width()));
    // Must stay the element's only child, since getfreelinefromXMLElement takes the stroke only
    // from a single child.
    AppendTextChild(element, "Points", PointsUTF8(object.arrayPoints()));
}

void AnnotationParser::saveBookmark2XMLElement(CXMLDOMNode& parent, const CMKAnnBookmarkObject& object)
{
    pugi::xml_node element = AppendKind(parent, "Bookmark", object);
    SetIntAttribute(element, "PageNum", object.nPageNumber());
    SetIntAttribute(element, "ParaIndex", static_cast<int32_t>(object.nParaIndex()));
    SetIntAttribute(element, "ElemIndex", static_cast<int32_t>(object.nElemIndex()));
    AppendTextChild(element, "Content", pf::ToUTF8(object.strContent()));
}

// The position and times go into attributes and the text into the single child that
// getSimpleTextfromElement expects. Whether the note was open is not written.
void AnnotationParser::saveNote2XMLElement(CXMLDOMNode& parent, const CMKAnnNoteObject& object)
{
    pugi::xml_node element = AppendKind(parent, "Note", object);
    SetIntAttribute(element, "PageNum", object.nPageNumber());
    SetAttribute(element, "Position", PointUTF8(object.ptPosition()).c_str());
    SetIntAttribute(element, "ParaIndex", static_cast<int32_t>(object.nParaIndex()));
    SetIntAttribute(element, "ElemIndex", static_cast<int32_t>(object.nElemIndex()));
    SetAttribute(element, "LastModeTime", object.lastModeTime());
    AppendTextChild(element, "Content", pf::ToUTF8(object.strContent()));
}

// An empty result means that the root could not be made or the document not be written. A missing
// or empty list is no failure: it gives a document with a bare root. List order is kept in the
// file.
std::vector<uint8_t> AnnotationParser::saveAnnotation(const CMKAnnotationObjects& objects)
{
    CXMLDOMDocument document;
    std::unique_ptr<CXMLDOMNode> root(document.CreateRoot(CWideString(L"ReadingData")));
    if (!root)
        return {};
    SetAttribute(root->Element(), "Version", "1");
    if (const auto& list = objects.annObjects()) {
        for (const auto& object : *list) {
            if (!object)
                continue;
            CMKAnnotationObject* raw = object.get();
            // The type number and the class are separate, as setNType can put any number on any
            // object. So each case checks the class with dynamic_cast, and an object whose number
            // and class disagree is left out.
            switch (raw->nType()) {
            case kMKAnnTypeNote:
                if (auto* note = dynamic_cast<CMKAnnNoteObject*>(raw))
                    saveNote2XMLElement(*root, *note);
                break;
            case kMKAnnTypeBookmark:
                if (auto* bookmark = dynamic_cast<CMKAnnBookmarkObject*>(raw))
                    saveBookmark2XMLElement(*root, *bookmark);
                break;
            case kMKAnnTypeHighlight:
                if (auto* highlight = dynamic_cast<CMKAnnHighlightObject*>(raw))
                    saveHightlight2XMLElement(*root, *highlight);
                break;
            case kMKAnnTypeUnderline:
                if (auto* underline = dynamic_cast<CMKAnnUnderlineObject*>(raw))
                    saveUnderline2XMLElement(*root, *underline);
                break;
            case kMKAnnTypeCrossline:
                if (auto* crossline = dynamic_cast<CMKAnnCrosslineObject*>(raw))
                    saveDeleteline2XMLElement(*root, *crossline);
                break;
            case kMKAnnTypePencil:
                if (auto* pencil = dynamic_cast<CMKAnnPencilObject*>(raw))
                    savefreeline2XMLElement(*root, *pencil);
                break;
            default:
                // Types without a writer, such as 0 and kMKAnnTypeUnused, are left out without
                // failing the save.
                break;
            }
        }
    }
    // Prepended because the root already exists and XML allows the declaration only at the very
    // start.
    pugi::xml_node declaration = document.Document()->prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    std::vector<uint8_t> data;
    if (!document.SaveToBytes(kXMLDOMSaveUTF8, data))
        return {};
    return data;
}

void AnnotationParser::getBaseDatafromXMLElement(const CXMLDOMNode& element, CMKAnnotationObject& object)
{
    const pugi::xml_node node = element.Element();
    object.setCreatedTime(TextAttribute(node, "CreateTime"));
    object.setAuthor(TextAttribute(node, "Author"));
    // setColor is virtual, so a missing colour becomes yellow on a highlight and red on a line
    // mark, while pencils, notes and bookmarks stay without one.
    object.setColor(fromNSString2Color(Attribute(node, "Color")));
}

void AnnotationParser::getRefContentObjfromXMLElement(const CXMLDOMNode& element, CMKRefContentObject& object)
{
    const pugi::xml_node node = element.Element();
    // Expects the RefContent element with one segment holding exactly two positions. In any other
    // shape both positions of the object are left untouched, so a start is never set without an
    // end.
    if (ChildCount(node) != 1)
        return;
    const pugi::xml_node segment = node.first_child();
    if (ChildCount(segment) != 2)
        return;
    object.setStartPos(ReadPosition(segment.first_child()));
    object.setEndPos(ReadPosition(segment.first_child().next_sibling()));
}

void AnnotationParser::getHightlightfromXMLElement(const CXMLDOMNode& element, CMKAnnHighlightObject& object)
{
    object.setColor(fromNSString2Color(Attribute(element.Element(), "Color")));
    ReadTextMarkReference(element, object);
}

void AnnotationParser::getUnderlinefromXMLElement(const CXMLDOMNode& element, CMKAnnUnderlineObject& object)
{
    ReadLineMark(element, object);
}

void AnnotationParser::getDeletelinefromXMLElement(const CXMLDOMNode& element, CMKAnnCrosslineObject& object)
{
    ReadLineMark(element, object);
}

void AnnotationParser::getfreelinefromXMLElement(const CXMLDOMNode& element, CMKAnnPencilObject& object)
{
    const pugi::xml_node node = element.Element();
    object.setNPageNumber(static_cast<int32_t>(IntAttribute(node, "PageNum")));
    object.setColor(fromNSString2Color(Attribute(node, "Color")));
    object.setWidth(FloatAttribute(node, "Width"));
    // Without exactly one child the object is still kept, with its page, colour and width but no
    // stroke read.
    if (ChildCount(node) != 1)
        return;
    // Text with an odd number of parts gives no list, and the object's points stay as they were.
    if (auto points = fromNSString2Points(NodeText(node.first_child())))
        object.setArrayPoints(std::move(*points));
}

// Reads what notes and bookmarks share. With no child or more than one the text is left as it was,
// while the page and reflow numbers are set in any case.
void AnnotationParser::getSimpleTextfromElement(const CXMLDOMNode& element, CMKAnnSimpleTextObject& object)
{
    const pugi::xml_node node = element.Element();
    object.setNPageNumber(static_cast<int32_t>(IntAttribute(node, "PageNum")));
    object.setNParaIndex(static_cast<uint32_t>(IntAttribute(node, "ParaIndex")));
    object.setNElemIndex(static_cast<uint32_t>(IntAttribute(node, "ElemIndex")));
    if (ChildCount(node) == 1)
        object.setStrContent(NodeText(node.first_child()));
}

void AnnotationParser::getBookmarkfromElement(const CXMLDOMNode& element, CMKAnnBookmarkObject& object)
{
    getSimpleTextfromElement(element, object);
}

void AnnotationParser::getNotefromElement(const CXMLDOMNode& element, CMKAnnNoteObject& object)
{
    getSimpleTextfromElement(element, object);
    auto position = Attribute(element.Element(), "Position");
    // The second spelling is tried only when the first attribute is missing; an empty "Position"
    // counts as present and gives a default point.
    if (!position)
        position = Attribute(element.Element(), "Postion");
    object.setPtPosition(fromNSString2Point(position));
}

void AnnotationParser::getAnnotations(const CXMLDOMNode& element, CMKAnnotationObjectArray& objects)
{
    const pugi::xml_node node = element.Element();
    // Text, comments and other nodes between the annotations are passed over.
    if (node.type() != pugi::node_element)
        return;
    // Names must match exactly, case included, and be those the writers use. An element with
    // another name leaves made null and is skipped, so it does not spoil the rest of the list.
    const std::string_view name = node.name();
    std::shared_ptr<CMKAnnotationObject> made;
    if (name == "Highlight") {
        auto object = std::make_shared<CMKAnnHighlightObject>();
        // Base data goes first in each branch and the kind's reader second, so where both set a
        // field, as with colour, the kind's reader has the last word.
        getBaseDatafromXMLElement(element, *object);
        getHightlightfromXMLElement(element, *object);
        made = object;
    } else if (name == "DeleteLine") {
        auto object = std::make_shared<CMKAnnCrosslineObject>();
        getBaseDatafromXMLElement(element, *object);
        getDeletelinefromXMLElement(element, *object);
        made = object;
    } else if (name == "UnderLine") {
        auto object = std::make_shared<CMKAnnUnderlineObject>();
        getBaseDatafromXMLElement(element, *object);
        getUnderlinefromXMLElement(element, *object);
        made = object;
    } else if (name == "Freehand" || name == "FreeLine") {
        // savefreeline2XMLElement writes "Freehand"; "FreeLine" is accepted as the same kind when
        // reading.
        auto object = std::make_shared<CMKAnnPencilObject>();
        getBaseDatafromXMLElement(element, *object);
        getfreelinefromXMLElement(element, *object);
        made = object;
    } else if (name == "Bookmark") {
        auto object = std::make_shared<CMKAnnBookmarkObject>();
        getBaseDatafromXMLElement(element, *object);
        getBookmarkfromElement(element, *object);
        made = object;
    } else if (name == "Note") {
        auto object = std::make_shared<CMKAnnNoteObject>();
        getBaseDatafromXMLElement(element, *object);
        getNotefromElement(element, *object);
        made = object;
    }
    if (made)
        objects.push_back(std::move(made));
}

std::shared_ptr<CMKAnnotationObjects> AnnotationParser::loadAnnotation(const uint8_t* data, size_t size)
{
    // The loader takes its size as an int, so a larger buffer is refused before the cast could cut
    // the number.
    if (data == nullptr || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    std::unique_ptr<CXMLDOMDocument> document(CXMLDOMDocument::LoadFromBuffer(data, static_cast<int>(size)));
    if (!document)
        return nullptr;
    std::vector<CXMLDOMNode> roots;
    if (document->FindElementsByName(CWideString(L"ReadingData"), roots) != 0)
        return nullptr;
    // Stays null when no ReadingData element is found. Callers can tell that from a root without
    // annotations, which gives an object with an empty list.
    std::shared_ptr<CMKAnnotationObjects> result;
    std::vector<CXMLDOMNode> children;
    for (const CXMLDOMNode& root : roots) {
        result = std::make_shared<CMKAnnotationObjects>();
        root.GetChildNodes(children);
        for (const CXMLDOMNode& child : children)
            getAnnotations(child, *result->annObjects());
    }
    return result;
}
