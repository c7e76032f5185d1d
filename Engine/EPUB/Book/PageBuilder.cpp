/*
 * Builds the visible content of one page out of the records the layout left for it. CreateVelmPage
 * must run first, because it puts the page, its resources and its layer into the record, and the
 * drawing steps take them from there. Build then turns decorations and placed items into graphic
 * units, which go onto the page through Place. Decorations come in page pixels, text and images in
 * millimetres, and both are converted to document units here; SVG pictures keep their own
 * coordinates and get a matrix. A missing resource or a failed step drops that one piece and the
 * rest of the page is still built.
 */
#include "Engine/EPUB/Book/PageBuilder.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/Layout/Decorations.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Document/IXEKDocEditor.h"
#include "Engine/VELM/Document/IXEKPageEdit.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// Each channel is limited to 0..255 before it is shifted, so a value out of range cannot spill
// into its neighbour: (255, 300, -5, 16) gives 0xFFFF0010.
unsigned Argb(int alpha, int red, int green, int blue)
{
    auto clamp = [](int v) { return static_cast<unsigned>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return clamp(alpha) << 24 | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

unsigned ArgbOf(const EPKColor& color) { return Argb(color.Alpha, color.Red, color.Green, color.Blue); }

constexpr unsigned kBlack = 0xFF000000u;

// Where a text run's glyphs are: the layout's content item of the run.
const EPKTextData* TextDataOf(const EPKChapterContent* content, int item)
{
    // The index comes from a layout record and is tested against the content first; a negative or
    // too large one gives null.
    if (content == nullptr || item < 0 || static_cast<size_t>(item) >= content->items.size())
        return nullptr;
    const EPKContentItem* entry = content->items[static_cast<size_t>(item)].get();
    // An item whose data is of another type gives null too, which AddLinkAction takes as "no
    // link".
    return entry != nullptr ? dynamic_cast<const EPKTextData*>(entry->data.get()) : nullptr;
}

// The first page object in block order, in front of which Place puts decorations. Null on a layer
// without objects.
CXEKPageObject* FirstObject(CXEKLayer* layer)
{
    if (layer == nullptr || layer->pageBlock == nullptr)
        return nullptr;
    for (CXEKPageBlock* block : *layer->pageBlock) {
        if (block == nullptr || block->items == nullptr)
            continue;
        for (CXEKNode* item : *block->items)
            if (auto* object = dynamic_cast<CXEKPageObject*>(item))
                return object;
    }
    return nullptr;
}

} // namespace

CEPKPageBuilder::CEPKPageBuilder(CEPKBook* book, CEPKChapter* chapter) : m_book(book), m_chapter(chapter)
{
    // The unit is the length of one document unit in millimetres and a divisor in MmToUnits, so it
    // must be above 0. The negated test also catches a NaN.
    m_unit = book->GetDocumentUnit();
    if (!(m_unit > 0))
        m_unit = 0.1;
    // Unit and dpi are read once here, so a later change of the book's settings does not reach
    // this builder.
    const unsigned dpi = book->Settings().LayoutParam().dpi;
    m_dpi = dpi > 0 ? dpi : 96;
}

double CEPKPageBuilder::MmToUnits(double mm) const { return mm / m_unit; }

// Pixels go through inches to millimetres: at 96 dpi and a unit of 0.1 mm, 96 px are 25.4 mm,
// which is 254 units.
double CEPKPageBuilder::PxToUnits(double px) const { return MmToUnits(px * 25.4 / m_dpi); }

bool CEPKPageBuilder::CreateVelmPage(EPKPageRecord& record)
{
    // A record that already has its page is left as it is, so a repeated call appends no second
    // page to the document.
    if (record.page != nullptr)
        return true;
    IXEKDoc* doc = m_book->GetDocument();
    auto* editor =
        doc != nullptr ? static_cast<IXEKDocEditor*>(doc->QueryInterface(IXEKDocEditor::kInterfaceID)) : nullptr;
    if (editor == nullptr)
        return false;
    CXEKPage* page = nullptr;
    // Positions count from 1, so with 12 pages in the document the new one is asked for at 13. On
    // failure the record has not been touched yet.
    if (editor->InsertPage(doc->GetPageCountValue() + 1, nullptr, &page) != EngineResult::kOk || page == nullptr)
        return false;
    // From here on the answer is true even if the resources or the layer turn out null. That is
    // why the drawing methods test the resources again before they create a unit.
    record.page = page;
    CXEKResourceSet* resources = page->GetResourceSet();
    record.resources = resources != nullptr ? resources->EnsureElement() : nullptr;
    const double* box = m_chapter->PageBox();
    // The box is left, top, right, bottom. One without width or height is not applied to the page.
    if (std::fabs(box[2] - box[0]) > 0 && std::fabs(box[3] - box[1]) > 0) {
        if (auto* edit = static_cast<IXEKPageEdit*>(page->QueryInterface(CXEKPage::kPageEditInterfaceId))) {
            const CDoubleRect rect(box[0], box[1], box[2], box[3]);
            edit->SetPageBox(0, &rect);
            edit->SetPageBox(2, &rect);
        }
    }
    record.layer = page->content != nullptr ? page->content->GetLayer(0) : nullptr;
    return true;
}

// Call this once per record: nothing marks a page as filled, and a second call would add the whole
// content again.
void CEPKPageBuilder::Build(EPKPageRecord& record, int pageNumber)
{
    // The text units take the document's font cache themselves.
    DrawDecorations(record, pageNumber, 1);
    for (const EPKPlacedItem& item : record.items) {
        // An SVG picture is looked at before the object, so an item that had both would be drawn
        // as the picture. Items with neither, and objects of other kinds, draw nothing.
        if (item.picture != nullptr) {
            AddSvgPicture(record, *item.picture);
        } else if (item.object != nullptr) {
            if (item.object->kind == EPKPageObjectKind::kText)
                AddTextUnit(record, static_cast<const EPKTextObject&>(*item.object));
            else if (item.object->kind == EPKPageObjectKind::kImage)
                AddImageUnit(record, static_cast<const EPKImageObject&>(*item.object));
        }
    }
    // Decorations are put beneath whatever the layer holds already, so the pass that runs last
    // ends up lowest. Phase 3 draws store layer 0 and therefore has to follow phase 1, which draws
    // store layer 1; swapped, the layer-0 backgrounds would cover the layer-1 borders.
    DrawDecorations(record, pageNumber, 3);
}

// Makes the page object first and then hangs the unit on it. Null means that nothing was placed,
// and the callers then skip the matrix and the paint, which belong to the object and not to the
// unit.
CXEKPageObject* CEPKPageBuilder::Place(EPKPageRecord& record, CXEKGraphicUnit* unit, bool bottom)
{
    auto* edit = static_cast<IXEKPageEdit*>(record.page->QueryInterface(CXEKPage::kPageEditInterfaceId));
    if (edit == nullptr || unit == nullptr)
        return nullptr;
    CXEKPageObject* object = nullptr;
    // On an empty layer there is no first object to go beneath, and appending gives the same
    // place.
    CXEKPageObject* first = bottom ? FirstObject(record.layer) : nullptr;
    const int status = first != nullptr ? edit->AddObject(&object, first) : edit->NewObject(&object);
    if (status != EngineResult::kOk || object == nullptr)
        return nullptr;
    if (CXEKPageObjectElement* element = object->EnsureElement())
        element->SetUnit(unit);
    return object;
}

// The resources are used without a test, so the caller must have made sure they are not null;
// AddSvgPicture and DrawDecorations do that on entry. A path returned from here has an open edit
// and must be handed to PlacePath, which ends it.
CXEKPathUnitElement* CEPKPageBuilder::NewPath(EPKPageRecord& record, CXEKPathUnit** unit)
{
    *unit = dynamic_cast<CXEKPathUnit*>(record.resources->CreateGraphicUnit(kXEKKindPath));
    // The path is built here from nothing: there is no stored source to
    // prepare, and preparing an empty one would refuse (and so lose) the
    // first operation added.
    if (*unit != nullptr)
        (*unit)->MarkPrepared();
    auto* element = *unit != nullptr ? dynamic_cast<CXEKPathUnitElement*>((*unit)->GetElement()) : nullptr;
    if (element != nullptr)
        element->BeginUpdate();
    return element;
}

void CEPKPageBuilder::PlacePath(EPKPageRecord& record, CXEKPathUnit* unit, const EPKPaintKey& paint, bool bottom,
                                const CFloatMatrix* matrix)
{
    // Fill and stroke are set while the edit begun in NewPath is still open. The edit is ended
    // before the path is placed, so it is closed even when placing fails.
    auto* element = static_cast<CXEKPathUnitElement*>(unit->GetElement());
    element->SetFill(paint.fill != 0);
    element->SetStroke(paint.stroke != 0);
    element->EndUpdate();
    CXEKPageObject* object = Place(record, unit, bottom);
    if (object == nullptr)
        return;
    if (matrix != nullptr)
        object->EnsureElement()->SetCTM(*matrix);
    if (CXEKDrawParam* param = m_book->Host()->Paint(paint))
        object->EnsureElement()->SetDrawParam(param);
}

// Three outcomes, shown for a link in chapter 3. Chapter 7 with anchor "n1" and no href gives the
// scheme followed by "7#n1"; the href "#n1" gives the scheme followed by "3#n1"; any other href
// comes back unchanged.
std::wstring CEPKPageBuilder::LinkTarget(int thisChapter, int linkChapter, const wchar_t* anchor, const wchar_t* href)
{
    // 24 characters are enough for any int with its sign and the closing zero. The digits are
    // plain ASCII, so they can be widened one by one.
    char number[24];
    auto internal = [&](int chapter) {
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(chapter));
        std::wstring target = kEPKInternalScheme;
        for (const char* c = number; *c != 0; ++c)
            target.push_back(static_cast<wchar_t>(*c));
        return target;
    };
    // A non-empty href wins over the chapter number, so a caller that wants the chapter form has
    // to pass a null or empty href.
    if (linkChapter > 0 && (href == nullptr || *href == 0)) {
        std::wstring target = internal(linkChapter);
        if (anchor != nullptr && *anchor != 0)
            target += L"#" + std::wstring(anchor);
        return target;
    }
    if (href != nullptr && href[0] == L'#')
        return internal(thisChapter) + href;
    // Null gives an empty string, which AddLinkAction reads as "no target".
    return href != nullptr ? std::wstring(href) : std::wstring();
}

// The link is not in the placed object itself: item leads back to the chapter's content item,
// whose text data holds it. The action is attached to the unit, so this can run before the unit is
// placed.
void CEPKPageBuilder::AddLinkAction(CXEKGraphicUnit* unit, int item)
{
    const EPKTextData* data = TextDataOf(m_book->Package()->ChapterContent(m_chapter->GetNumber()), item);
    if (data == nullptr || data->link == nullptr || unit == nullptr)
        return;
    const EPKLinkRef& link = *data->link;
    // A link into a chapter of this book goes by its chapter number; any
    // other keeps its address.
    const int chapter = link.resource != nullptr ? link.resource->spineIndex : 0;
    // A link to the resource at spine index 4 with anchor "top" becomes the scheme followed by
    // "4#top". A resource with index 0 or less is not addressable as a chapter, so its link keeps
    // the written target.
    const std::wstring target = chapter > 0 ? LinkTarget(m_chapter->GetNumber(), chapter, link.anchor.GetString(), nullptr)
                                            : LinkTarget(m_chapter->GetNumber(), 0, nullptr, link.target.GetString());
    if (target.empty())
        return;
    // Each step runs only when the one before gave an object; a null anywhere in the chain leaves
    // the unit without a URI, but it is still drawn.
    auto* element = dynamic_cast<CXEKGraphicUnitElement*>(unit->GetElement());
    CXEKActions* actions = element != nullptr ? element->GetOrCreateActions() : nullptr;
    CXEKActionsElement* actionsElement = actions != nullptr ? actions->EnsureElement() : nullptr;
    CXEKAction* action = actionsElement != nullptr ? actionsElement->AddAction() : nullptr;
    CXEKActionElement* actionElement = action != nullptr ? action->EnsureElement() : nullptr;
    auto* uri = actionElement != nullptr ? dynamic_cast<CXEKURIAction*>(actionElement->AddOperation(CXEKActionOp::kURI))
                                         : nullptr;
    if (uri != nullptr)
        uri->uri = target.c_str();
}

// Makes one text unit for one placed run and paints it through its page object. A font of 16 px at
// 96 dpi gets the size 12.
void CEPKPageBuilder::AddTextUnit(EPKPageRecord& record, const EPKTextObject& text)
{
    // The origins are x, y pairs, so 3 placed glyphs need at least 6 numbers; with fewer the loop
    // below would read past the end. The text must likewise hold at least as many characters as
    // are placed.
    if (text.text == nullptr || text.placed < 1 || record.resources == nullptr ||
        text.origins.size() < static_cast<size_t>(text.placed) * 2)
        return;
    auto* unit = dynamic_cast<CXEKTextUnit*>(record.resources->CreateGraphicUnit(kXEKKindText));
    if (unit == nullptr)
        return;
    AddLinkAction(unit, text.item);
    CXEKTextUnitElement* element = unit->EnsureTextElement();
    if (element == nullptr)
        return;
    element->BeginUpdate();
    // The layout measures in pixels; a text unit's size is in points.
    element->SetSize(text.fontSize * 72.0 / m_dpi);
    // Id 0 stands for no font; then, or when the host has no object for the id, the unit gets no
    // font from here.
    if (CXEKFont* font = text.fontId != 0 ? m_book->Host()->FontObject(text.fontId) : nullptr)
        element->SetFont(font);
    // One run per glyph: the layout placed every glyph itself.
    wchar_t glyph[2] = {0, 0};
    // Glyph i has its x at 2i and its y at 2i + 1, in millimetres. With a unit of 0.1 mm, an x of
    // 12.7 becomes 127.
    for (int i = 0; i < text.placed; ++i) {
        glyph[0] = text.text[i];
        XEKTextCodeInfo info;
        info.x = MmToUnits(text.origins[static_cast<size_t>(i) * 2]);
        info.y = MmToUnits(text.origins[static_cast<size_t>(i) * 2 + 1]);
        info.text = glyph;
        element->AppendTextCode(&info);
    }
    element->EndUpdate();
    CXEKPageObject* object = Place(record, unit, false);
    if (object == nullptr)
        return;
    // Reader mode 2 overrides the book's colours. Otherwise the run's own RGB colour counts, and a
    // run without one is drawn black.
    const EKTextColor& reader = m_book->Settings().TextColor();
    unsigned color = kBlack;
    if (reader.mode == 2)
        color = Argb(reader.alpha, reader.red, reader.green, reader.blue);
    else if (text.color.Kind == EPKColorKind::kRgb)
        color = ArgbOf(text.color);
    EPKPaintKey key;
    key.fill = 1;
    key.fillColor = color;
    if (CXEKDrawParam* paint = m_book->Host()->Paint(key))
        object->EnsureElement()->SetDrawParam(paint);
}

// The picture is known by its resource id, and the host supplies the path of the image. Without an
// entry or a path, nothing is placed.
void CEPKPageBuilder::AddImageUnit(EPKPageRecord& record, const EPKImageObject& image)
{
    const EPKBookImage* entry = image.image != nullptr ? m_book->Host()->Image(image.image->resourceId) : nullptr;
    if (entry == nullptr || entry->path.empty() || record.resources == nullptr)
        return;
    auto* unit = dynamic_cast<CXEKImageUnit*>(record.resources->CreateGraphicUnit(kXEKKindImage));
    auto* element = unit != nullptr ? dynamic_cast<CXEKImageUnitElement*>(unit->GetElement()) : nullptr;
    if (element == nullptr)
        return;
    // The unit carries the size alone; the position follows below through the object's matrix.
    element->SetImage(entry->path.c_str(), static_cast<float>(MmToUnits(image.width)),
                      static_cast<float>(MmToUnits(image.height)));
    // A picture inside a link is a link as its text would be.
    AddLinkAction(unit, image.item);
    CXEKPageObject* object = Place(record, unit, false);
    if (object == nullptr)
        return;
    CFloatMatrix matrix;
    matrix.e = static_cast<float>(MmToUnits(image.x));
    matrix.f = static_cast<float>(MmToUnits(image.y));
    object->EnsureElement()->SetCTM(matrix);
}

// Adds the picture's images first and its shapes after them, all appended, so the shapes lie over
// the images. Sizes and path points are passed on in the picture's user space without conversion;
// the placing matrix alone has to bring them to document units.
void CEPKPageBuilder::AddSvgPicture(EPKPageRecord& record, const EPKPlacedImage& placed)
{
    if (placed.picture == nullptr || record.resources == nullptr)
        return;
    CFloatMatrix matrix;
    matrix.a = placed.matrix[0];
    matrix.b = placed.matrix[1];
    matrix.c = placed.matrix[2];
    matrix.d = placed.matrix[3];
    matrix.e = placed.matrix[4];
    matrix.f = placed.matrix[5];
    for (const auto& reference : placed.picture->images) {
        const EPKBookImage* entry = reference != nullptr ? m_book->Host()->Image(reference->resourceId) : nullptr;
        if (entry == nullptr || entry->path.empty())
            continue;
        auto* unit = dynamic_cast<CXEKImageUnit*>(record.resources->CreateGraphicUnit(kXEKKindImage));
        auto* element = unit != nullptr ? dynamic_cast<CXEKImageUnitElement*>(unit->GetElement()) : nullptr;
        if (element == nullptr)
            continue;
        element->SetImage(entry->path.c_str(), static_cast<float>(reference->width.Value),
                          static_cast<float>(reference->height.Value));
        if (CXEKPageObject* object = Place(record, unit, false))
            object->EnsureElement()->SetCTM(matrix);
    }
    for (const auto& shape : placed.picture->shapes) {
        if (shape == nullptr || shape->commands.empty())
            continue;
        CXEKPathUnit* unit = nullptr;
        CXEKPathUnitElement* element = NewPath(record, &unit);
        if (element == nullptr)
            continue;
        const std::vector<EPKPathCommand>& c = shape->commands;
        const size_t n = c.size();
        // A command entry has room for one point. Operations that need more take the entries
        // behind them and move i past those; if the list ends too early, the operation is dropped.
        // A continuation entry met on its own matches no case and draws nothing.
        for (size_t i = 0; i < n; ++i) {
            switch (c[i].operation) {
            case EPKPathOp::kMoveTo:
                element->AddStart(c[i].a, c[i].b);
                break;
            case EPKPathOp::kLineTo:
                element->AddLine(c[i].a, c[i].b);
                break;
            case EPKPathOp::kQuadControl:
                // This entry is the control point, the next one the end point.
                if (i + 1 < n) {
                    element->AddQuadraticBezier(c[i].a, c[i].b, c[i + 1].a, c[i + 1].b);
                    i += 1;
                }
                break;
            case EPKPathOp::kCubicControl:
                // Two control points, then the end point, as ParsePathData writes them.
                if (i + 2 < n) {
                    element->AddCubicBezier(c[i].a, c[i].b, c[i + 1].a, c[i + 1].b, c[i + 2].a, c[i + 2].b);
                    i += 2;
                }
                break;
            case EPKPathOp::kEndFigure:
                // Only a closed figure (a polygon, a path's "Z") goes back to
                // its start: a line or polyline closed would be stroked, and
                // dashed, on the way back too.
                if (c[i].a != 0)
                    element->AddClose(true);
                break;
            case EPKPathOp::kRectangle:
                // The first entry is a corner, the second a width and height: (10, 20) and (30,
                // 40) give the corners (10, 20) and (40, 60).
                if (i + 1 < n) {
                    element->AddRect(c[i].a, c[i].b, c[i].a + c[i + 1].a, c[i].b + c[i + 1].b);
                    i += 1;
                }
                break;
            case EPKPathOp::kEllipse:
                // Five values spread over three entries; the second value of the last one is not
                // used.
                if (i + 2 < n) {
                    element->AddEllipse(c[i].a, c[i].b, c[i + 1].a, c[i + 1].b, c[i + 2].a);
                    i += 2;
                }
                break;
            default:
                break;
            }
        }
        // A fill needs an RGB colour, and a shape without one stays unfilled. A stroke without an
        // RGB colour is still drawn, in black.
        const bool fill = shape->fillOn != 0 && shape->fillColor.Kind == EPKColorKind::kRgb;
        // A width of 0 draws no stroke (not a hairline).
        const bool stroke = shape->strokeOn != 0 && shape->strokeWidth > 0;
        EPKPaintKey key;
        key.fill = fill ? 1 : 0;
        key.fillColor = fill ? ArgbOf(shape->fillColor) : 0;
        key.stroke = stroke ? 1 : 0;
        key.strokeColor = stroke && shape->strokeColor.Kind == EPKColorKind::kRgb ? ArgbOf(shape->strokeColor) : kBlack;
        // The width and dashes are lengths of the picture's user space, which
        // the placing matrix scales.
        key.width = stroke ? shape->strokeWidth : 0;
        if (stroke)
            key.dashes = shape->dashes;
        PlacePath(record, unit, key, false, &matrix);
    }
}

namespace {

// The side the walk around a rectangle starts at: the one whose walk has the
// fewest changes between drawn and undrawn sides (the earlier on a tie).
int StartSide(const bool drawn[4])
{
    // Sides are numbered 0 left, 1 top, 2 right, 3 bottom, as StrokeEdges does. Four sides have at
    // most 3 changes, so the starting 5 makes side 0 the first candidate.
    int best = 0;
    int fewest = 5;
    for (int start = 0; start < 4; ++start) {
        int changes = 0;
        for (int k = 1; k < 4; ++k)
            changes += drawn[(start + k) % 4] != drawn[(start + k - 1) % 4] ? 1 : 0;
        if (changes < fewest) {
            fewest = changes;
            best = start;
        }
    }
    // With all but the right side drawn, starting at the left gives 2 changes and would split the
    // path at the corner of bottom and left. Starting at the right gives 1, so the answer is 2:
    // bottom, left and top then follow one another without a break.
    return best;
}

} // namespace

// Draws the marked sides of one rectangle as a single path. The rectangle is in page pixels, but
// offset and width are already in document units.
void CEPKPageBuilder::StrokeEdges(EPKPageRecord& record, const EPKEdgeRect& edge, double offset, double width,
                                  int dash, unsigned color)
{
    const bool drawn[4] = {edge.leftEdge, edge.topEdge, edge.rightEdge, edge.bottomEdge};
    // Checked before NewPath, so that a rectangle with nothing to draw leaves no empty path
    // behind.
    if (!drawn[0] && !drawn[1] && !drawn[2] && !drawn[3] && !edge.middleLine)
        return;
    CXEKPathUnit* unit = nullptr;
    CXEKPathUnitElement* element = NewPath(record, &unit);
    if (element == nullptr)
        return;
    // Page pixels to document units; a positive offset moves the sides in.
    const double l = PxToUnits(edge.left) + offset;
    const double t = PxToUnits(edge.top) + offset;
    const double r = PxToUnits(edge.right) - offset;
    const double b = PxToUnits(edge.bottom) - offset;
    // Each side from where the walk meets it to where it leaves it: left
    // up, top rightwards, right down, bottom leftwards.
    const double from[4][2] = {{l, b}, {l, t}, {r, t}, {r, b}};
    const double to[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    const int start = StartSide(drawn);
    // True while the last side walked was drawn, so that the path already stands at the corner
    // where the next side begins. After a gap a new start is needed, or the line would run across
    // the undrawn side.
    bool open = false;
    for (int k = 0; k < 4; ++k) {
        const int side = (start + k) % 4;
        if (!drawn[side]) {
            open = false;
            continue;
        }
        if (!open)
            element->AddStart(from[side][0], from[side][1]);
        element->AddLine(to[side][0], to[side][1]);
        open = true;
    }
    // The walk has come back to its first corner; closing joins the last side to the first there.
    if (drawn[0] && drawn[1] && drawn[2] && drawn[3])
        element->AddClose(true);
    if (edge.middleLine) {
        // The offset moves this line down instead of inwards, so the two strokes of a double line
        // fall above and below the middle. Its ends stay at the full width.
        const double middle = (PxToUnits(edge.top) + PxToUnits(edge.bottom)) / 2 + offset;
        element->AddStart(PxToUnits(edge.left), middle);
        element->AddLine(PxToUnits(edge.right), middle);
    }
    EPKPaintKey key;
    key.stroke = 1;
    key.strokeColor = color;
    key.width = width;
    key.dash = dash;
    // The points are in document units already, hence no matrix.
    PlacePath(record, unit, key, true, nullptr);
}

// Borders and backgrounds are stored per layer and page number; a page without entries gets
// nothing. Borders go first: each path is put beneath the earlier ones, so the backgrounds added
// afterwards lie under the borders of their layer.
void CEPKPageBuilder::DrawDecorations(EPKPageRecord& record, int pageNumber, int phase)
{
    if (record.resources == nullptr || record.page == nullptr)
        return;
    const int layer = phase == 1 ? 1 : 0;
    const EPKDisplayStore& store = m_chapter->DisplayStore();
    const EKTextColor& reader = m_book->Settings().TextColor();
    const bool readerColor = reader.mode == 2;
    // Rectangles are grouped by the look of their border, so style, width and colour are worked
    // out once per group and page.
    for (const auto& [key, pages] : store.borders[layer]) {
        auto found = pages.find(pageNumber);
        if (found == pages.end() || found->second.empty())
            continue;
        // The key holds the parts of a border side; they are put together again so that
        // GetBorderLineStyle can settle the style and the width in pixels.
        EPKBorderSide side;
        side.WidthKind = key.widthKind;
        side.Width = EPKLength{key.widthUnit, key.widthValue};
        side.LineStyle = key.lineStyle;
        side.Color = key.color;
        int style = EPKLineStyle::kNone;
        double width = 0;
        GetBorderLineStyle(side, m_book->Layout()->Lengths(), style, width);
        // Negative and practically zero widths are skipped, as is a border that resolves to no
        // style.
        if (width < 0 || std::fabs(width) <= 0.0001 || style == EPKLineStyle::kNone)
            continue;
        unsigned color = 0;
        if (readerColor)
            color = Argb(reader.alpha, reader.red, reader.green, reader.blue);
        else if (key.color.Kind == EPKColorKind::kRgb)
            color = ArgbOf(key.color);
        const double units = PxToUnits(width);
        for (const EPKEdgeRect& edge : found->second) {
            if (style == EPKLineStyle::kDouble) {
                // A double border is two solid strokes, each a third of the width. At 6 units, the
                // strokes are 2 wide and centred 2 outside and 2 inside the edge, which leaves a
                // gap of 2 between them.
                const double third = units / 3;
                StrokeEdges(record, edge, -third, third, EPKLineStyle::kSolid, color);
                StrokeEdges(record, edge, third, third, EPKLineStyle::kSolid, color);
            } else {
                StrokeEdges(record, edge, 0, units, style, color);
            }
        }
    }
    // With the reader's colour on, borders take that colour and backgrounds are left out
    // altogether.
    if (readerColor)
        return;
    auto backgrounds = store.backgrounds[layer].find(pageNumber);
    if (backgrounds == store.backgrounds[layer].end())
        return;
    // Since each rectangle goes to the bottom, the first record of the list ends up above the
    // later ones.
    for (const EPKBackgroundRecord& background : backgrounds->second) {
        if (background.color.Kind != EPKColorKind::kRgb)
            continue;
        CXEKPathUnit* unit = nullptr;
        CXEKPathUnitElement* element = NewPath(record, &unit);
        if (element == nullptr)
            continue;
        element->AddRect(PxToUnits(background.left), PxToUnits(background.top), PxToUnits(background.right),
                         PxToUnits(background.bottom));
        EPKPaintKey key;
        key.fill = 1;
        key.fillColor = ArgbOf(background.color);
        PlacePath(record, unit, key, true, nullptr);
    }
}
