/*
 * Turns the start and end of chapter elements into content on the reader. EPKMakeTagHandler picks
 * a handler by tag id; its OnStart may push a style and then adds a marker or fills the reader's
 * current item or picture, and its OnEnd flushes the text gathered and adds the closing marker
 * where one is due. What an end needs from its start is read back from the reader's element and
 * link stacks. SVG images and shapes add to the reader's pending picture and do nothing when there
 * is none, so the svg element has to start before them.
 */
#include "Engine/EPUB/Chapter/ElementHandlers.h"

#include <memory>
#include <new>

#include "Engine/Base/GeometryText.h"
#include "Engine/EPUB/Chapter/AttributeValues.h"
#include "Engine/EPUB/Chapter/IEPKChapterHost.h"
#include "Engine/EPUB/Chapter/XHTMLReader.h"
#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/CssValues.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

// Attribute ids of the vocabulary's maps.
namespace Attr {
constexpr int kWidth = 6;
constexpr int kHeight = 7;
constexpr int kX = 17;
constexpr int kY = 18;
constexpr int kViewBox = 19;
constexpr int kEnableBackground = 20;
constexpr int kAspectRatio = 26;
// SVG shapes.
constexpr int kShapeX = 1;
constexpr int kShapeY = 2;
constexpr int kShapeWidth = 3;
constexpr int kShapeHeight = 4;
constexpr int kRx = 5;
constexpr int kRy = 6;
constexpr int kCx = 7;
constexpr int kCy = 8;
constexpr int kR = 9;
constexpr int kX1 = 10;
constexpr int kY1 = 11;
constexpr int kX2 = 12;
constexpr int kY2 = 13;
constexpr int kPoints = 14;
constexpr int kD = 15;
constexpr int kFill = 16;
constexpr int kStroke = 17;
constexpr int kStrokeWidth = 18;
constexpr int kStrokeDashArray = 19;
// One more than the highest shape id, as it sizes an array indexed by these ids.
constexpr int kShapeCount = 20;
} // namespace Attr

// Float values from this one to kHandlerFloatRight count as floated, both ends included.
constexpr int kFloatTop = 5;
constexpr int kHandlerFloatRight = 8;
constexpr int kDisplayBlock = 3;
// Kinds from here to kLastPairedKind have an end marker; kBreakKind lies below the range and has
// none.
constexpr int kBlockKind = 6;
constexpr int kBreakKind = 4;
constexpr int kTableKind = 16;
constexpr int kTablePartKind = 18;
constexpr int kLastPairedKind = 22;

// A missing style or box counts as not floated, so callers may pass what the reader gives them
// unchecked.
bool IsFloated(const CEPKStyle* style)
{
    return style != nullptr && style->Box != nullptr && style->Box->Float >= kFloatTop &&
           style->Box->Float <= kHandlerFloatRight;
}
bool IsBlock(const CEPKStyle* style)
{
    return style != nullptr && style->Box != nullptr && style->Box->Display == kDisplayBlock;
}

bool Present(const wchar_t* value) { return value != nullptr && *value != 0; }

// Tag ids of the SVG shapes (and their "svg:" forms, 8 further on).
enum ShapeKind { kRect = 93, kCircle, kEllipse, kLine, kPolyline, kPolygon, kPath };
constexpr int kPrefixedShapes = 8;

} // namespace

void CEPKBodyHandler::OnStart(CEPKXHTMLReader&, const wchar_t**) {}

void CEPKBodyHandler::OnEnd(CEPKXHTMLReader& reader)
{
    // Text still gathered has to reach the content before reading stops.
    reader.FlushText(true, false, false);
    // Nothing after the body belongs to the chapter.
    reader.StopReading();
}

void CEPKAnchorHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    // The slot is pushed before any return below, because OnEnd pops one for each anchor. An
    // anchor without a usable href keeps the null, and the link of an anchor around it comes back
    // on top after the pop.
    reader.Links().push_back(nullptr);
    reader.PushElementStyle(2, false);
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    const wchar_t* href = nullptr;
    int target = EPKLinkTargetCode::kNone;
    // A null name or a null value ends the pairs. Without a vocabulary the loop does not run, href
    // stays null and the anchor makes no link.
    for (size_t i = 0; vocabulary != nullptr && attributes != nullptr && attributes[i] != nullptr &&
                       attributes[i + 1] != nullptr;
         i += 2) {
        // The anchor map names just these two: compared in place, as its
        // folded lookup would, they cost no hash of every attribute of every
        // link.
        if (EPKEqualNoCase(attributes[i], L"href")) {
            href = attributes[i + 1];
        } else if (EPKEqualNoCase(attributes[i], L"target")) {
            // A code of 0 or below, as for a value the map does not give a code, falls back to
            // kNone.
            const int code = vocabulary->FindAttribute(EPKAttributeMap::kLinkTarget, attributes[i + 1]);
            target = code > 0 ? code : EPKLinkTargetCode::kNone;
        }
    }
    if (reader.CurrentItem() == nullptr || !Present(href))
        return;
    // The resolved path goes to the target and comes back with its part
    // after "#": the strings change hands, they are not copied.
    auto link = std::make_shared<EPKLinkRef>();
    link->targetCode = target;
    EPKLinkTarget place;
    CWideString resolved = reader.ResolveReference(href);
    place.href.Swap(resolved);
    reader.Host()->ResolveTarget(place);
    link->target.Swap(place.href);
    link->resource = place.item;
    link->anchor.Swap(place.anchor);
    // The slot is filled last, with the link complete.
    reader.Links().back() = std::move(link);
}

void CEPKAnchorHandler::OnEnd(CEPKXHTMLReader& reader)
{
    // The flush has to precede the pop: the anchor's last text is still gathered, and its link
    // must be on top of the stack while that text is flushed.
    reader.FlushText(true, false, false);
    if (!reader.Links().empty())
        reader.Links().pop_back();
}

void CEPKInlineHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t**)
{
    const CEPKStyle* style = reader.PushElementStyle(0, false);
    // Floating is tested before display, here and in OnEnd alike. A floated element with display
    // block thus gets a float marker at both ends; a different order in one of the two would leave
    // the markers unpaired.
    if (IsFloated(style))
        reader.AddMarker(EPKItemType::kFloatStart, TagId(), nullptr);
    else if (IsBlock(style))
        reader.AddMarker(EPKItemType::kBlockStart, TagId(), nullptr);
}

void CEPKInlineHandler::OnEnd(CEPKXHTMLReader& reader)
{
    // The end marker is chosen by the style pushed at the start, so the element must still be on
    // the stack here. With no top element the style is null and the text is just flushed.
    const EPKElement* top = reader.TopElement();
    const CEPKStyle* style = top != nullptr ? top->style : nullptr;
    if (IsFloated(style)) {
        reader.FlushText(true, false, false);
        reader.AddMarker(EPKItemType::kFloatEnd, TagId(), nullptr);
    } else if (IsBlock(style)) {
        reader.FlushText(true, false, false);
        reader.AddMarker(EPKItemType::kBlockEnd, TagId(), nullptr);
    } else {
        reader.FlushText(true, true, false);
    }
}

// These are the kinds whose attributes OnStart reads; the two have to change together.
bool CEPKBlockHandler::ReadsAttributes() const
{
    return m_kind == kTablePartKind || m_kind == kTableKind || m_kind == kBreakKind;
}

void CEPKBlockHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    // Text gathered so far stands before this block, so it is flushed ahead of the new style and
    // the marker.
    reader.FlushText(false, false, false);
    std::unique_ptr<EPKItemData> data;
    if (m_kind == kTablePartKind || m_kind == kTableKind)
        data = ReadTableAttributes(attributes, TagId());
    else if (m_kind == kBreakKind)
        data = ReadClearValue(attributes);
    reader.SetEndedVisible(false);
    reader.PushElementStyle(2, false);
    // The data stays null for plain blocks and for tables without attributes; the marker is added
    // all the same.
    reader.AddMarker(m_kind, TagId(), std::move(data));
}

void CEPKBlockHandler::OnEnd(CEPKXHTMLReader& reader)
{
    reader.FlushText(true, false, false);
    // An end marker's type is the start's plus 1: a block, 6, ends with 7, and a table, 16, with
    // 17. A break, 4, is outside the range and ends without a marker.
    if (m_kind >= kBlockKind && m_kind <= kLastPairedKind)
        reader.AddMarker(m_kind + 1, TagId(), nullptr);
    reader.SetEndedVisible(false);
}

void CEPKPictureHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    const wchar_t* source = FindChapterAttribute(attributes, m_source);
    // An element without a source leaves before the reader is changed: nothing is flushed, styled
    // or registered at its start.
    if (!Present(source))
        return;
    const CWideString path = reader.ResolveReference(source);
    int resourceId = 0;
    EPKManifestItem* resource = reader.RegisterResource(path, &resourceId);
    reader.FlushText(false, false, true);
    reader.PushElementStyle(1, false);
    EPKContentItem* item = reader.CurrentItem();
    if (item == nullptr)
        return;
    // The item current after the style is pushed becomes the picture, rather than a marker being
    // added. Text data it already has is kept and gets the picture reference beside it.
    item->type = EPKItemType::kPicture;
    if (!item->data)
        item->data = reader.NewTextData();
    // The cast is not checked: data already on the item must be EPKTextData.
    auto* data = static_cast<EPKTextData*>(item->data.get());
    if (!data->picture)
        data->picture = std::make_unique<EPKImageRef>();
    data->picture->path = path;
    data->picture->resource = resource;
    data->picture->resourceId = resourceId;
}

void CEPKPictureHandler::OnEnd(CEPKXHTMLReader& reader) { reader.FlushText(true, true, false); }

void CEPKSvgHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    reader.FlushText(false, false, false);
    EPKSvgPicture* picture = reader.TakeOrMakePicture();
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    // An alignment read before the view box waits for it.
    std::unique_ptr<EPKSvgViewport> aside;
    for (size_t i = 0; vocabulary != nullptr && attributes != nullptr && attributes[i] != nullptr &&
                       attributes[i + 1] != nullptr;
         i += 2) {
        const wchar_t* value = attributes[i + 1];
        switch (vocabulary->FindAttribute(EPKAttributeMap::kSvgPicture, attributes[i])) {
        case Attr::kX:
            picture->x = ReadSvgNumber(value);
            break;
        case Attr::kY:
            picture->y = ReadSvgNumber(value);
            break;
        // Width and height keep their unit, so "50%" stays 50 with unit %, while x and y are read
        // as bare numbers.
        case Attr::kWidth:
            picture->width = ReadAttributeLength(value);
            break;
        case Attr::kHeight:
            picture->height = ReadAttributeLength(value);
            break;
        case Attr::kViewBox: {
            CDoubleRect box;
            if (ParseDoubleRect(value, box) == nullptr)
                break;
            // An alignment set aside earlier moves into the new viewport, so the order of the two
            // attributes does not matter. If no view box can be read, the one set aside is dropped
            // when the method ends.
            picture->viewport = aside ? std::move(aside) : std::make_unique<EPKSvgViewport>();
            // The parsed rectangle holds edges, the view box an origin and a size: edges 10, 20,
            // 110, 70 become 10, 20, 100, 50.
            picture->viewport->viewBox = {box.left, box.top, box.right - box.left, box.bottom - box.top};
            break;
        }
        case Attr::kEnableBackground: {
            // The first word and the spaces after it are stepped over: "new 0 0 200 100" is parsed
            // from the first 0. A lone word leaves empty text to parse.
            const wchar_t* numbers = value;
            while (*numbers != 0 && *numbers != L' ')
                ++numbers;
            while (*numbers == L' ')
                ++numbers;
            CDoubleRect box;
            if (ParseDoubleRect(numbers, box) == nullptr)
                break;
            picture->backgroundBox.reset(new double[4]{box.left, box.top, box.right - box.left, box.bottom - box.top});
            break;
        }
        case Attr::kAspectRatio:
            if (picture->viewport) {
                ReadAspectRatio(CWideString(value), *picture->viewport);
            } else {
                if (!aside)
                    aside = std::make_unique<EPKSvgViewport>();
                ReadAspectRatio(CWideString(value), *aside);
            }
            break;
        default:
            break;
        }
    }
}

void CEPKSvgHandler::OnEnd(CEPKXHTMLReader& reader) { reader.FlushText(true, false, false); }

void CEPKSvgImageHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    EPKSvgPicture* picture = reader.PendingPicture();
    if (picture == nullptr)
        return;
    auto image = std::make_unique<EPKImageRef>();
    const wchar_t* href = FindChapterAttribute(attributes, L"xlink:href");
    // An image without a reference is still added, its path and resource left at their defaults.
    if (Present(href)) {
        image->path = reader.ResolveReference(href);
        image->resource = reader.RegisterResource(image->path, &image->resourceId);
    }
    const wchar_t* width = FindChapterAttribute(attributes, L"width");
    const wchar_t* height = FindChapterAttribute(attributes, L"height");
    if (width != nullptr)
        image->width = ReadAttributeLength(width);
    if (height != nullptr)
        image->height = ReadAttributeLength(height);
    picture->images.push_back(std::move(image));
}

void CEPKSvgShapeHandler::OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes)
{
    EPKSvgPicture* picture = reader.PendingPicture();
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (picture == nullptr || vocabulary == nullptr)
        return;
    // Attributes come in any order and a shape needs several at once, so they are sorted by id
    // first. An id not met stays null, which number() below reads as 0.
    const wchar_t* values[Attr::kShapeCount] = {};
    const wchar_t* style = nullptr;
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        // Ids 1 to 19 go into the array, 0 is the style attribute, and other ids are ignored.
        const int id = vocabulary->FindAttribute(EPKAttributeMap::kSvgShape, attributes[i]);
        if (id >= 1 && id < Attr::kShapeCount)
            values[id] = attributes[i + 1];
        else if (id == 0)
            style = attributes[i + 1];
    }
    auto number = [&](int id) { return ReadSvgNumber(values[id]); };
    auto shape = std::make_unique<EPKSvgShape>();
    int kind = TagId();
    // A prefixed tag is brought back to its plain form: 101 becomes 93, kRect, and 107 becomes 99,
    // kPath.
    if (kind > kPath)
        kind -= kPrefixedShapes;
    switch (kind) {
    case kRect:
        // Returning here drops the whole shape, as it joins the picture only at the end. Sizes and
        // radii must be present, though "0" will do; a missing position counts as 0.
        if (!Present(values[Attr::kShapeWidth]) || !Present(values[Attr::kShapeHeight]))
            return;
        shape->AddRectangle(number(Attr::kShapeX), number(Attr::kShapeY), number(Attr::kShapeWidth),
                            number(Attr::kShapeHeight));
        break;
    case kCircle:
        if (!Present(values[Attr::kR]))
            return;
        shape->AddEllipse(number(Attr::kCx), number(Attr::kCy), number(Attr::kR), number(Attr::kR));
        break;
    case kEllipse:
        if (!Present(values[Attr::kRx]) || !Present(values[Attr::kRy]))
            return;
        shape->AddEllipse(number(Attr::kCx), number(Attr::kCy), number(Attr::kRx), number(Attr::kRy));
        break;
    case kLine:
        // A line needs no attribute: missing ends count as 0.
        shape->commands.push_back({EPKPathOp::kMoveTo, number(Attr::kX1), number(Attr::kY1)});
        shape->commands.push_back({EPKPathOp::kLineTo, number(Attr::kX2), number(Attr::kY2)});
        shape->commands.push_back({EPKPathOp::kEndFigure, 0, 0});
        // A line has no inside to fill, whatever its fill says.
        shape->fillOn = 0;
        break;
    case kPolyline:
    case kPolygon: {
        std::vector<EPKPoint> points;
        if (!Present(values[Attr::kPoints]) || ReadPoints(values[Attr::kPoints], points) < 1)
            return;
        for (size_t i = 0; i < points.size(); ++i)
            shape->commands.push_back({i == 0 ? EPKPathOp::kMoveTo : EPKPathOp::kLineTo, points[i].x, points[i].y});
        // The first number tells whether the figure closes. "0,0 10,0 5,8" gives a move, two lines
        // and an end with 1 for a polygon, or with 0 for a polyline.
        shape->commands.push_back({EPKPathOp::kEndFigure, kind == kPolygon ? 1.0 : 0.0, 0});
        break;
    }
    case kPath:
        // The commands go straight into the shape; data that yields none, such as arcs alone,
        // drops it.
        if (!Present(values[Attr::kD]) || ParsePathData(values[Attr::kD], shape->commands) < 1)
            return;
        break;
    default:
        return;
    }
    // A readable colour sets the colour alone, and "none" turns the fill off. Another value leaves
    // the shape's defaults.
    if (const wchar_t* fill = kind != kLine ? values[Attr::kFill] : nullptr) {
        EPKColor color;
        if (ParseCssColor(EPKRangeOf(fill), color))
            shape->fillColor = color;
        else if (EPKEqualNoCase(fill, L"none"))
            shape->fillOn = 0;
    }
    if (const wchar_t* stroke = values[Attr::kStroke]) {
        EPKColor color;
        // Only a readable colour turns the stroke on, so "none" needs no case of its own.
        if (ParseCssColor(EPKRangeOf(stroke), color)) {
            shape->strokeColor = color;
            shape->strokeOn = 1;
        }
    }
    // The stroke's width and dashes, as attributes or in the style
    // attribute, whose declarations win as CSS over presentation attributes.
    std::wstring styleWidth;
    // Both strings must live to the end of the method, since the pointers chosen below may point
    // into them.
    std::wstring styleDashes;
    ReadStyleDeclaration(style, L"stroke-width", styleWidth);
    ReadStyleDeclaration(style, L"stroke-dasharray", styleDashes);
    const wchar_t* width = !styleWidth.empty() ? styleWidth.c_str() : values[Attr::kStrokeWidth];
    if (Present(width)) {
        const double value = ReadSvgNumber(width);
        // A width of 0 is taken; "-2" or "5%" leaves the default width.
        if (value >= 0 && std::wcschr(width, L'%') == nullptr)
            shape->strokeWidth = value;
    }
    // A style of "none" is not empty, so it hides the attribute's dashes and the line stays solid.
    const wchar_t* dashes = !styleDashes.empty() ? styleDashes.c_str() : values[Attr::kStrokeDashArray];
    if (Present(dashes))
        ReadDashArray(dashes, shape->dashes);
    picture->shapes.push_back(std::move(shape));
}

// Makes a new handler for the tag, which the caller owns, or gives null for a tag without one. The
// handler keeps the tag id, as one class serves many tags and tells them apart by it.
CEPKTagHandler* EPKMakeTagHandler(int tagId)
{
    switch (tagId) {
    case 14:
        return new CEPKBodyHandler(tagId);
    case 2:
        return new CEPKAnchorHandler(tagId);
    case 75: case 8: case 30: case 45: case 19: case 77: case 78: case 25: case 74: case 73:
    case 12: case 72: case 24: case 49: case 20: case 88: case 50: case 91: case 69:
    case 89: case 68: // u and s: their decoration reaches their runs
    case 32:          // font: its rules and style attribute reach its runs
        return new CEPKInlineHandler(tagId);
    case 37: case 38: case 39: case 40: case 41: case 42: case 64: case 27: case 13: case 66:
    case 18: // center: a block, so its text-align reaches its lines
        return new CEPKBlockHandler(tagId, kBlockKind);
    case 28: case 61: case 90:
        // A kind passed here is also the type of the start marker, and the number after it must be
        // the matching end: 8 ends with 9, 10 with 11.
        return new CEPKBlockHandler(tagId, 8);
    case 29: case 23: case 53:
        return new CEPKBlockHandler(tagId, 10);
    case 79:
        return new CEPKBlockHandler(tagId, kTableKind);
    case 17: case 87: case 84: case 81: case 85: case 83: case 80:
        return new CEPKBlockHandler(tagId, kTablePartKind);
    case 15: case 43:
        return new CEPKBlockHandler(tagId, kBreakKind);
    case 110:
        return new CEPKBlockHandler(tagId, 20);
    case 111: case 112: case 113: case 114: case 115:
        return new CEPKBlockHandler(tagId, kLastPairedKind);
    case 47:
        return new CEPKPictureHandler(tagId, L"src");
    case 60:
        return new CEPKPictureHandler(tagId, L"data");
    case 108: case 109:
        return new CEPKSvgHandler(tagId);
    case 92: case 100:
        return new CEPKSvgImageHandler(tagId);
    // The prefixed ids repeat the plain ones 8 further on, so 100 is the prefixed form of 92 and
    // belongs to the images above, not to the shapes. An id added here also needs a case in the
    // shape handler's switch, or it draws nothing.
    case 93: case 94: case 95: case 96: case 97: case 98: case 99:
    case 101: case 102: case 103: case 104: case 105: case 106: case 107:
        return new CEPKSvgShapeHandler(tagId);
    default:
        return nullptr;
    }
}
