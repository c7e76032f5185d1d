/*
 * Records the drawing calls of page content as a list of display items that can be replayed or
 * exported later. Each Add method builds one kind of item, places it with the state's matrix,
 * takes a paint style from StyleFor and hands the item to AppendItem. Styles are shared, and a new
 * one is made only when the state is flagged as changed or a text run needs its own colour. Forms,
 * pattern cells and Type 3 glyphs arrive as nested lists: this list takes them over through Keep,
 * items copy their item pointers, and MergeMaps lifts their fonts and images up. Pattern calls
 * must come before the paths or text painted with them, and PushState and PopState bound how long
 * clipping text stays in force.
 */
#include "Engine/PDF/Content/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/Render/Font/IFontRegistry.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The code an image record gives data held in their JPEG form.
constexpr int32_t kDPKDataDCT = 1;

void CopyMatrix(const DPKMatrix& m, double* out)
{
    out[0] = m.a;
    out[1] = m.b;
    out[2] = m.c;
    out[3] = m.d;
    out[4] = m.e;
    out[5] = m.f;
}

// Splits the matrix into scale, rotation, skew and offset: out[0] and out[3] are the scales,
// out[1] the rotation, out[2] the skew. Images and forms store their placement this way, while
// paths, shadings and Type 3 glyphs store the six raw entries through CopyMatrix, so a reader of
// placement must look at the item kind first.
void Decompose(const DPKMatrix& m, double* out)
{
    DPKDecomposeMatrix(m, out[0], out[1], out[2], out[3], out[4], out[5]);
}

const DPKMatrix& CTMOf(CDPKGState* state)
{
    // The fallback is static because the function returns a reference; a local matrix would be
    // gone by the time the caller read it.
    static const DPKMatrix identity;
    return state != nullptr ? *state->GetCTM() : identity;
}

// Red, green and blue of a side, 0-255 truncated.
void SideColor(const CDPKColorSpace* space, const double* components, int32_t* out)
{
    // Red sits in the lowest byte: a packed value of 0x0080FF gives 255, 128, 0.
    const uint32_t packed = DPKPackColorInt(space, components);
    out[0] = int32_t(packed & 0xFF);
    out[1] = int32_t(packed >> 8 & 0xFF);
    out[2] = int32_t(packed >> 16 & 0xFF);
}

// The header with its palette as one block of bytes.
std::vector<uint8_t> HeaderBytes(const DPKBitmapHeader* header)
{
    if (header == nullptr)
        return {};
    // Each palette entry takes four bytes, so a 256-entry palette adds 1024 bytes after the
    // header. The caller's header must really be followed by that many.
    const size_t size = sizeof(DPKBitmapHeader) + 4 * size_t(DPKBitmapPaletteCount(*header));
    const auto* bytes = reinterpret_cast<const uint8_t*>(header);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// abs(height) padded rows of the header's image.
std::vector<uint8_t> PixelBytes(const DPKBitmapHeader* header, const uint8_t* bits)
{
    if (header == nullptr || bits == nullptr)
        return {};
    // Height may be negative, as in a top-down bitmap, so its size is taken: a height of -20 with
    // a stride of 32 copies 640 bytes. The 64-bit type keeps the absolute value and the product
    // from overflowing 32 bits.
    const int64_t rows = std::llabs(int64_t(header->height));
    const int64_t size = rows * DPKBitmapStride(header->width, header->bitCount);
    if (size <= 0)
        return {};
    return std::vector<uint8_t>(bits, bits + size);
}

// Gives null instead of throwing when memory runs out, so the Add methods can simply drop the
// item.
template <typename Item>
Item* NewItem()
{
    return new (std::nothrow) Item;
}

} // namespace

// The record owns its path item alone. That item also stands in the items vector, next to text
// runs that belong to a display list, so deleting the vector's entries here would free things
// twice.
DPKClipRecord::~DPKClipRecord() { delete pathItem; }

// Frees the glyph chain in a loop, reading next before each delete, so a long run does not cost
// stack depth.
DPKTextRunItem::~DPKTextRunItem()
{
    while (glyphs != nullptr) {
        DPKTextGlyph* next = glyphs->next;
        delete glyphs;
        glyphs = next;
    }
}

CDPKDisplayList::CDPKDisplayList() = default;

// Takes ownership of the item. If the vector cannot grow, the item is deleted here, because
// nothing else would free it.
void CDPKDisplayList::AppendItem(DPKDisplayItem* item)
{
    if (item == nullptr)
        return;
    try {
        m_items.push_back(item);
    } catch (const std::bad_alloc&) {
        delete item;
    }
}

// Links the style at the tail of the chain that owns it; Clear frees the chain from m_firstStyle.
// The style's next must be null on entry, since it becomes the end of the chain.
void CDPKDisplayList::AppendStyle(DPKPaintStyle* style)
{
    (m_lastStyle == nullptr ? m_firstStyle : m_lastStyle->next) = style;
    m_lastStyle = style;
}

// Makes a new style from the state without linking it; StyleFor does that. A null state gives a
// style with its default values, and a null result means that memory ran out.
DPKPaintStyle* CDPKDisplayList::BuildStyle(CDPKGState* state)
{
    auto* style = new (std::nothrow) DPKPaintStyle;
    if (style == nullptr)
        return nullptr;
    if (state == nullptr)
        return style;
    int32_t fill[3] = {};
    int32_t stroke[3] = {};
    SideColor(state->fillColorSpace, state->fillColor, fill);
    // With no stroke colour space set, the stroke takes the fill colour.
    if (state->strokeColorSpace != nullptr)
        SideColor(state->strokeColorSpace, state->strokeColor, stroke);
    else
        std::copy(fill, fill + 3, stroke);
    style->fillRed = fill[0];
    style->fillGreen = fill[1];
    style->fillBlue = fill[2];
    style->strokeRed = stroke[0];
    style->strokeGreen = stroke[1];
    style->strokeBlue = stroke[2];
    const DPKMatrix& ctm = *state->GetCTM();
    // Width and dashes are stored already scaled by the matrix: with a scale of 1.5, a line width
    // of 2 is kept as 3.
    const double scale = DPKScaleLength(ctm, 1.0);
    style->lineWidth = state->lineWidth * scale;
    style->lineCap = state->lineCap;
    style->lineJoin = state->lineJoin;
    style->miterLimit = state->miterLimit;
    // Up to three dash entries are kept and the rest are zeroed: dashes 3 and 1 at scale 2 become
    // 6, 2, 0.
    if (state->dashArray != nullptr && state->dashCount > 0)
        for (int i = 0; i < 3; ++i)
            style->dash[i] = i < state->dashCount ? state->dashArray[i] * scale : 0;
    style->fillAlpha = state->fillAlpha;
    style->strokeAlpha = state->strokeAlpha;

    const DPKSegmentNode* clipPath = state->clipState != nullptr ? state->clipState->GetClipPath() : nullptr;
    DPKClipRecord* clip = nullptr;
    // The path part of the clip is a copy owned by the record through pathItem. It is listed in
    // items as well, so a reader finds path and text clips in one place.
    if (clipPath != nullptr) {
        clip = new (std::nothrow) DPKClipRecord;
        auto* item = clip != nullptr ? NewItem<DPKPathItem>() : nullptr;
        if (item != nullptr) {
            item->winding = 1;
            item->segments = DPKCopySegmentChain(clipPath);
            clip->pathItem = item;
            clip->items.push_back(item);
        }
    }
    // Text drawn in a clipping mode waits on the state stack and joins the clip here. The save
    // markers on the same stack are passed over by the kind test. Entries are borrowed from
    // m_items, not copied.
    for (DPKDisplayItem* entry : m_stateStack) {
        if (entry->kind != kDPKItemTextRun)
            continue;
        if (clip == nullptr) {
            clip = new (std::nothrow) DPKClipRecord;
            if (clip == nullptr)
                break;
            // The record was made for text alone, with no clip path to go with it, and the kind
            // tells a reader so.
            clip->kind = kDPKClipTextOnly;
        }
        clip->items.push_back(entry);
    }
    style->clip = clip;
    return style;
}

// Returns the current shared style and builds a new one only when there is none yet or the state's
// styleChanged is set. Resetting the flag lets the following items share the result, so code that
// alters colour, line or clip in the state has to set it again to be noticed.
DPKPaintStyle* CDPKDisplayList::StyleFor(CDPKGState* state)
{
    m_state = state;
    if (m_currentStyle == nullptr || (state != nullptr && state->styleChanged != 0)) {
        DPKPaintStyle* style = BuildStyle(state);
        // Out of memory: the earlier style stays in use and the flag stays set, so the next item
        // tries again.
        if (style == nullptr)
            return m_currentStyle;
        AppendStyle(style);
        m_currentStyle = style;
        if (state != nullptr)
            state->styleChanged = 0;
    }
    return m_currentStyle;
}

// The segments are copied, so the caller keeps its path. They are stored untransformed, with the
// matrix beside them in placement.
void CDPKDisplayList::AddPathItem(const DPKGraphicsPath* path, int patternFlags, CDPKGState* state)
{
    if (path == nullptr)
        return;
    auto* item = NewItem<DPKPathItem>();
    if (item == nullptr)
        return;
    item->segments = DPKCopySegmentChain(path->segments);
    item->styleKind = path->styleKind;
    item->winding = path->winding;
    CopyMatrix(CTMOf(state), item->placement);
    item->style = StyleFor(state);
    // The pattern is whichever one was made current by the last fill or stroke pattern call, so
    // that call has to come first. The item only borrows the pointer.
    if (patternFlags & kFilledWithPattern)
        item->fillPattern = m_fillPattern;
    if (patternFlags & kStrokedWithPattern)
        item->strokePattern = m_strokePattern;
    AppendItem(item);
}

// An image with an object number is stored once in m_images and its items carry just the number,
// so a logo drawn ten times costs one copy of its data. An image without one carries its header
// and pixels in the item itself.
void CDPKDisplayList::AddImageItem(CDPKImage* image, CDPKGState* state)
{
    if (image == nullptr)
        return;
    if (image->HoldsSamples())
        image->DecodeAtTargetSize();
    auto* item = NewItem<DPKImageItem>();
    if (item == nullptr)
        return;
    const DPKMatrix& ctm = CTMOf(state);
    Decompose(ctm, item->placement);
    // PDF draws an image into the unit square of user space, so transforming that square by the
    // matrix gives its bounds on the page.
    DPKRect unit{0, 1, 1, 0};
    DPKTransformRect(ctm, unit, item->bounds);
    item->originX = item->bounds.left;
    item->originY = item->bounds.top;
    item->style = StyleFor(state);

    int number = 0;
    int generation = 0;
    if (image->GetSourceRef().GetRef(number, generation) && number > 0) {
        item->objectNumber = number;
        if (m_images.find(number) == m_images.end()) {
            auto record = std::make_unique<DPKDisplayImageRecord>();
            record->objectNumber = number;
            // JPEG data is kept in its encoded form with the image's own header and marked by
            // dataKind; other images are stored as flipped, decoded rows.
            if (image->HoldsDCTData()) {
                record->header = HeaderBytes(image->GetHeader());
                if (image->GetBits() != nullptr && image->GetBitsSize() > 0)
                    record->data.assign(image->GetBits(), image->GetBits() + image->GetBitsSize());
                record->dataKind = kDPKDataDCT;
            } else if (image->PrepareFlippedImage()) {
                record->header = HeaderBytes(image->GetFlippedHeader());
                record->data = PixelBytes(image->GetFlippedHeader(), image->GetFlippedBits());
            }
            record->dataLength = static_cast<int32_t>(record->data.size());
            // The raw pointer is taken before the record is moved, since record.get() would be
            // null afterwards. Moving the unique_ptr does not move the record, so the pointer
            // stays good while m_images holds it.
            m_allImages.emplace(number, record.get());
            m_images.emplace(number, std::move(record));
        }
    } else if (image->PrepareFlippedImage()) {
        item->header = HeaderBytes(image->GetFlippedHeader());
        item->pixels = PixelBytes(image->GetFlippedHeader(), image->GetFlippedBits());
        item->pixelLength = static_cast<int32_t>(item->pixels.size());
    }
    const int32_t mask = image->GetMaskMode();
    if (mask >= 1 && mask <= 4)
        item->maskKind = mask;
    // Modes 2 and 4 bring a mask bitmap along. The mask goes into the item even when the image
    // itself is shared through a record.
    if ((mask == 2 || mask == 4) && image->PrepareFlippedMask()) {
        item->maskHeader = HeaderBytes(image->GetFlippedMaskHeader());
        item->maskPixels = PixelBytes(image->GetFlippedMaskHeader(), image->GetFlippedMaskBits());
    }
    image->GetMaskColors(item->maskLow, item->maskHigh);
    AppendItem(item);
}

// Takes ownership of a nested list so that it lives until Clear. On failure the list is deleted
// and null comes back, so callers must go on with the returned pointer and not the one they
// passed.
CDPKDisplayList* CDPKDisplayList::Keep(CDPKDisplayList* nested)
{
    if (nested == nullptr)
        return nullptr;
    try {
        m_nested.emplace_back(nested);
    } catch (const std::bad_alloc&) {
        delete nested;
        return nullptr;
    }
    return nested;
}

// Collects borrowed pointers to the nested list's records. Its m_allFonts and m_allImages already
// hold what it merged itself, so one pass reaches deeper levels too. Neither emplace nor insert
// replaces an entry, so the first record seen for a number stays.
void CDPKDisplayList::MergeMaps(const CDPKDisplayList* nested)
{
    if (nested == nullptr)
        return;
    for (const auto& [number, record] : nested->m_fonts)
        m_allFonts.emplace(number, record.get());
    for (const auto& entry : nested->m_allFonts)
        m_allFonts.insert(entry);
    for (const auto& [number, record] : nested->m_images)
        m_allImages.emplace(number, record.get());
    for (const auto& entry : nested->m_allImages)
        m_allImages.insert(entry);
}

// A non-null nested list is taken over and filed under the name; a null one means the form was
// recorded before and is looked up by name. An unknown name draws nothing.
void CDPKDisplayList::AddFormItem(const DPKRect& bbox, const DPKMatrix& formMatrix, uint8_t group, const char* name,
                                  CDPKDisplayList* nested, CDPKGState* state)
{
    const std::string key = name != nullptr ? name : "";
    if (nested == nullptr) {
        const auto found = m_named.find(key);
        // Forms and patterns share m_named, so the kind has to be checked before the list is used
        // as a form.
        if (found == m_named.end() || found->second.kind != kDPKItemForm)
            return;
        nested = found->second.list;
    } else {
        nested = Keep(nested);
        if (nested == nullptr)
            return;
        // emplace leaves an earlier entry of this name in place; the item below still uses the
        // list just passed.
        m_named.emplace(key, NamedContent{kDPKItemForm, nested, nullptr, nullptr});
    }
    // An empty form adds no item, though its name stays registered and later calls by name also
    // end here.
    if (nested->m_items.empty())
        return;
    auto* item = NewItem<DPKFormItem>();
    if (item == nullptr)
        return;
    DPKMatrix full;
    // The form's matrix is applied first and the page's matrix after it, so the bounding box goes
    // from form space straight to page space.
    DPKMultiplyMatrix(formMatrix, CTMOf(state), full);
    Decompose(full, item->placement);
    item->originX = full.e;
    item->originY = full.f;
    DPKTransformRect(full, bbox, item->bounds);
    // Copies the pointers, not the items. The nested list still owns them, which is why it is held
    // by Keep.
    item->content = nested->m_items;
    item->group = group;
    item->style = StyleFor(state);
    MergeMaps(nested);
    auto named = m_named.find(key);
    // The record remembers the first item that placed this very list; later uses of the name leave
    // it alone.
    if (named != m_named.end() && named->second.list == nested && named->second.formItem == nullptr)
        named->second.formItem = item;
    AppendItem(item);
}

// Handles shading types 2 (axial), 3 (radial) and 4 (free-form triangle mesh); other types add
// nothing. Points are stored after the matrix has been applied, although placement keeps the
// matrix too.
void CDPKDisplayList::AddShadingItem(const CDPKShading* shading, CDPKGState* state)
{
    if (shading == nullptr)
        return;
    const int type = shading->GetShadingType();
    int32_t kind = 0;
    if (type == 2)
        kind = kDPKItemAxial;
    else if (type == 3)
        kind = kDPKItemRadial;
    else if (type == 4)
        kind = kDPKItemMesh;
    else
        return;
    auto* item = new (std::nothrow) DPKShadingItem(kind);
    if (item == nullptr)
        return;
    const DPKMatrix& ctm = CTMOf(state);
    CopyMatrix(ctm, item->placement);
    item->style = StyleFor(state);
    const CDPKColorSpace* space = shading->GetColorSpace();
    // Runs the shading's functions at t, turns the result into RGB and truncates it to 0-255, so
    // 0.5 becomes 127. Without a colour space the result is black.
    const auto colorAt = [&](double t, int32_t* out) {
        double values[CDPKShading::kMaxFunctions + 8] = {};
        if (kind == kDPKItemAxial)
            shading->EvalFunctionsA(t, values);
        else
            shading->EvalFunctionsB(t, values);
        double rgb[3] = {};
        if (space != nullptr)
            space->ToRGB(values, rgb, 0);
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<int32_t>(DPKClampUnit(rgb[i]) * 255);
    };
    // Describes the first function only; a shading without one leaves these fields at their
    // defaults.
    const auto functionInfo = [&] {
        const CDPKFunction* function = shading->GetFunction(0);
        if (function == nullptr)
            return;
        item->inputCount = function->GetInputCount();
        item->outputCount = function->GetOutputCount();
        function->GetDomain(item->domain);
        function->GetRange(item->range);
    };
    if (kind == kDPKItemAxial) {
        const auto* axial = static_cast<const CDPKAxialShading*>(shading);
        functionInfo();
        // Bit 0 stands for the end and bit 1 for the start, so extending both ways gives 3. The
        // radial branch uses two separate fields instead.
        item->extend = (axial->extendEnd ? 1 : 0) | (axial->extendStart ? 2 : 0);
        colorAt(axial->t0, item->startColor);
        colorAt(axial->t1, item->endColor);
        DPKTransformPoint(axial->x0, axial->y0, item->coords[0], item->coords[1], ctm);
        DPKTransformPoint(axial->x1, axial->y1, item->coords[2], item->coords[3], ctm);
    } else if (kind == kDPKItemRadial) {
        const auto* radial = static_cast<const CDPKRadialShading*>(shading);
        functionInfo();
        item->extendStart = radial->extendStart ? 1 : 0;
        item->extendEnd = radial->extendEnd ? 1 : 0;
        colorAt(radial->t0, item->startColor);
        colorAt(radial->t1, item->endColor);
        DPKTransformPoint(radial->x0, radial->y0, item->coords[0], item->coords[1], ctm);
        DPKTransformPoint(radial->x1, radial->y1, item->coords[2], item->coords[3], ctm);
        item->r0 = DPKScaleLength(ctm, radial->r0);
        item->r1 = DPKScaleLength(ctm, radial->r1);
        double sx = 0, rotation = 0, skew = 0, sy = 0, e = 0, f = 0;
        DPKDecomposeMatrix(ctm, sx, rotation, skew, sy, e, f);
        const double larger = std::max(sx, sy);
        // Measures how far the matrix turns circles into ellipses: scales 2 and 1 give sqrt(3)/2,
        // about 0.866, and equal scales give 0. The test on larger avoids a division by zero.
        item->ellipticity = larger != 0 ? std::sqrt(std::fabs(sx * sx - sy * sy)) / larger : 0;
        // The decomposed angle is in radians and is stored in degrees.
        item->rotation = rotation * 180 / kPi;
    } else {
        const auto* mesh = static_cast<const CDPKMeshShading*>(shading);
        const auto& vertices = mesh->Vertices();
        try {
            // Each vertex becomes six numbers: flag, x, y and three colour parts. Reserving them
            // all first means the inserts below need no new memory, so this is the one place where
            // the allocation can fail.
            item->vertices.reserve(vertices.size() * 6);
        } catch (const std::bad_alloc&) {
            delete item;
            return;
        }
        for (const DPKMeshVertex& v : vertices) {
            double x = 0, y = 0;
            DPKTransformPoint(v.x, v.y, x, y, ctm);
            // Colour parts are scaled by 255 but not truncated, unlike the axial and radial end
            // colours: 0.5 is stored as 127.5.
            const double values[6] = {v.flag, x, y, v.rgb[0] * 255, v.rgb[1] * 255, v.rgb[2] * 255};
            item->vertices.insert(item->vertices.end(), values, values + 6);
        }
    }
    AppendItem(item);
}

// Sets the current fill or stroke pattern, which the caller passes in by reference. A null nested
// list selects a pattern recorded earlier under the name, and an unknown name leaves the current
// one as it is. Pattern items never enter m_items; they belong to m_named or m_orphanPatterns.
DPKDisplayItem*& CDPKDisplayList::AddPatternItem(const double* matrix, const double* cell, const char* name,
                                                 CDPKDisplayList* nested, DPKDisplayItem*& current)
{
    const std::string key = name != nullptr ? name : "";
    if (nested == nullptr) {
        const auto found = m_named.find(key);
        if (found != m_named.end() && found->second.kind == kDPKItemPattern)
            current = found->second.patternItem;
        return current;
    }
    nested = Keep(nested);
    if (nested == nullptr)
        return current;
    DPKPatternItem* item = nullptr;
    // A cell with nothing in it yields no item, so the current pattern becomes null below.
    if (!nested->m_items.empty()) {
        item = NewItem<DPKPatternItem>();
        if (item != nullptr) {
            if (cell != nullptr) {
                item->cellWidth = cell[0];
                item->cellHeight = cell[1];
                item->xStep = cell[2];
                item->yStep = cell[3];
            }
            if (matrix != nullptr)
                std::copy(matrix, matrix + 6, item->matrix);
            item->cell = nested->m_items;
            MergeMaps(nested);
        }
    }
    const auto [slot, inserted] = m_named.emplace(key, NamedContent{kDPKItemPattern, nested, item, nullptr});
    if (!inserted) {
        // A name met again with a cell of its own: the newer cell is the
        // colour now; the older item stays with its record.
        if (item != nullptr)
            m_orphanPatterns.emplace_back(item);
    }
    current = item;
    (void)slot;
    return current;
}

void CDPKDisplayList::AddFillPatternItem(const double* matrix, const double* cell, const char* name,
                                         CDPKDisplayList* nested)
{
    AddPatternItem(matrix, cell, name, nested, m_fillPattern);
}

void CDPKDisplayList::AddStrokePatternItem(const double* matrix, const double* cell, const char* name,
                                           CDPKDisplayList* nested)
{
    AddPatternItem(matrix, cell, name, nested, m_strokePattern);
}

// Adds one Type 3 glyph. The method owns content from the moment of the call, so the early returns
// delete it. The first list recorded for a font and code is kept in m_glyphs and serves each later
// use of that glyph.
void CDPKDisplayList::AddTextItem(const CDPKFont* font, double advance, uint32_t code, const double* glyphMatrix,
                                  CDPKDisplayList* content, CDPKGState* state)
{
    if (font == nullptr) {
        delete content;
        return;
    }
    const DPKType3FontKey key = DPKType3KeyOf(font);
    auto* item = NewItem<DPKType3Item>();
    if (item == nullptr) {
        delete content;
        return;
    }
    item->fontObject = key.first;
    item->advance = advance;
    item->code = code;
    if (glyphMatrix != nullptr)
        std::copy(glyphMatrix, glyphMatrix + 6, item->glyphMatrix);
    const double* box = font->GetBBox();
    // The font's box comes as left, bottom, right, top, while DPKRect takes left, top, right,
    // bottom, hence the order 0, 3, 2, 1.
    item->bounds = DPKRect{box[0], box[3], box[2], box[1]};
    CopyMatrix(CTMOf(state), item->placement);
    item->style = StyleFor(state);

    CDPKDisplayList* recorded = nullptr;
    const auto fontGlyphs = m_glyphs.find(key);
    if (fontGlyphs != m_glyphs.end()) {
        const auto glyph = fontGlyphs->second.find(code);
        if (glyph != fontGlyphs->second.end())
            recorded = glyph->second;
    }
    if (recorded != nullptr) {
        item->content = recorded->m_items;
        // A list recorded again for a glyph already held is not kept; the
        // fonts and images it met are.
        if (content != nullptr) {
            MergeMaps(content);
            Keep(content);
        }
    } else if (content != nullptr) {
        content = Keep(content);
        if (content != nullptr) {
            item->content = content->m_items;
            m_glyphs[key][code] = content;
            MergeMaps(content);
        }
    }
    AppendItem(item);
}

// Tells a caller whether the glyph is already recorded, in which case AddTextItem can be given
// null content. It uses find because operator[] would add an empty entry.
bool CDPKDisplayList::HasGlyph(const DPKType3FontKey& font, uint32_t code) const
{
    const auto glyphs = m_glyphs.find(font);
    return glyphs != m_glyphs.end() && glyphs->second.find(code) != glyphs->second.end();
}

// Copies the run, so the caller keeps its own. Use AdoptTextRun when the run is no longer needed
// and its glyphs can be moved.
void CDPKDisplayList::AddTextRun(const DPKTextRun* run, CDPKGState* state)
{
    if (run == nullptr || run->glyphs == nullptr)
        return;
    auto* item = NewItem<DPKTextRunItem>();
    if (item == nullptr)
        return;
    DPKTextGlyph* last = nullptr;
    for (const DPKTextGlyph* glyph = run->glyphs; glyph != nullptr; glyph = glyph->next) {
        auto* copy = new (std::nothrow) DPKTextGlyph(*glyph);
        // Running out of memory midway keeps the glyphs copied so far.
        if (copy == nullptr)
            break;
        // The copy constructor brought over the source's next, which points into the caller's
        // chain and has to be cut.
        copy->next = nullptr;
        (last == nullptr ? item->glyphs : last->next) = copy;
        last = copy;
    }
    item->text = run->text;
    item->encodingName = run->encodingName;
    FinishTextRunItem(item, *run, state);
}

// Moves the glyph chain and strings out of the run instead of copying them. The run is left
// without glyphs, so its owner cannot free them a second time. If no item can be made, the run is
// untouched.
void CDPKDisplayList::AdoptTextRun(DPKTextRun* run, CDPKGState* state)
{
    if (run == nullptr || run->glyphs == nullptr)
        return;
    auto* item = NewItem<DPKTextRunItem>();
    if (item == nullptr)
        return;
    item->glyphs = run->glyphs;
    run->glyphs = nullptr;
    item->text.Swap(run->text);
    item->encodingName.Swap(run->encodingName);
    FinishTextRunItem(item, *run, state);
}

void CDPKDisplayList::FinishTextRunItem(DPKTextRunItem* item, const DPKTextRun& source, CDPKGState* state)
{
    const DPKTextRun* run = &source;
    item->programObject = run->programObject;
    item->fontId = run->fontId;
    item->fontObject = run->fontObject;
    item->lineWidth = run->lineWidth;
    item->hasProgram = run->hasProgram;
    item->charSpacing = run->charSpacing;
    item->wordSpacing = run->wordSpacing;
    item->fontSizeX = run->fontSizeX;
    item->fontSizeY = run->fontSizeY;
    item->renderMode = run->renderMode;
    item->vertical = run->vertical;
    // The origin is read from the item because an adopted run has already given its glyphs away.
    if (item->glyphs != nullptr) {
        item->originX = item->glyphs->originX;
        item->originY = item->glyphs->originY;
    }
    item->bounds = run->box;
    std::copy(run->matrix, run->matrix + 6, item->placement);

    // The run's colour goes into a style of its own: the shared style keeps
    // the colour of the paths that use it. Runs in a row under one shared
    // style and in one colour (a paragraph of body text) share that style.
    const DPKPaintStyle* shared = StyleFor(state);
    DPKPaintStyle* style = nullptr;
    // Reuse needs the same shared style by address as well as the same colour. A black paragraph
    // after a rebuilt shared style therefore gets a new text style, since width, alpha or clip may
    // differ.
    if (m_textStyle != nullptr && m_textStyleBase == shared && m_textStyle->fillRed == run->fillRed &&
        m_textStyle->fillGreen == run->fillGreen && m_textStyle->fillBlue == run->fillBlue) {
        item->style = m_textStyle;
    } else {
        style = new (std::nothrow) DPKPaintStyle;
        // Without memory for its own style, the run falls back to the shared one and so to that
        // style's colour.
        if (style == nullptr)
            item->style = const_cast<DPKPaintStyle*>(shared);
    }
    if (style != nullptr) {
        if (shared != nullptr) {
            *style = *shared;
            // The plain copy also took the clip and the link. A kept clip would have two styles
            // pointing at one record, and a kept next could lead back into the chain and make it
            // circular when AppendStyle adds this style at the end.
            style->clip = nullptr;
            style->next = nullptr;
            // The clip is the shared style's: copy what it holds.
            if (shared->clip != nullptr) {
                style->clip = new (std::nothrow) DPKClipRecord;
                if (style->clip != nullptr) {
                    style->clip->kind = shared->clip->kind;
                    for (DPKDisplayItem* clipItem : shared->clip->items) {
                        // Text entries are borrowed and can be shared, but each record deletes its
                        // own pathItem, so the path has to be duplicated.
                        if (clipItem != shared->clip->pathItem) {
                            style->clip->items.push_back(clipItem);
                            continue;
                        }
                        auto* path = NewItem<DPKPathItem>();
                        if (path == nullptr)
                            continue;
                        path->segments = DPKCopySegmentChain(shared->clip->pathItem->segments);
                        style->clip->pathItem = path;
                        style->clip->items.push_back(path);
                    }
                }
            }
        }
        style->fillRed = run->fillRed;
        style->fillGreen = run->fillGreen;
        style->fillBlue = run->fillBlue;
        AppendStyle(style);
        item->style = style;
        m_textStyle = style;
        m_textStyleBase = shared;
    }
    // With a Pattern colour space the run is painted by the current pattern, so the item keeps
    // that as well as the plain colour.
    if (state != nullptr && state->fillColorSpace != nullptr && state->fillColorSpace->GetFamily() == kDPKFamilyPattern)
        item->fillPattern = m_fillPattern;
    if (state != nullptr && state->strokeColorSpace != nullptr &&
        state->strokeColorSpace->GetFamily() == kDPKFamilyPattern)
        item->strokePattern = m_strokePattern;
    AppendItem(item);
    // PDF text rendering modes 4 to 7 add the glyphs to the clip. Such a run stays on the stack
    // until PopState, and each style built meanwhile lists it in its clip.
    if (run->renderMode > 3)
        m_stateStack.push_back(item);
}

// Makes one record per font object number and returns early if that number is known. A font that
// is not embedded also gets the path of a system font file when a registry is given.
void CDPKDisplayList::AddFontName(const CDPKFont* font, IFontRegistry* registry)
{
    if (font == nullptr)
        return;
    int number = 0;
    int generation = 0;
    if (!font->GetFontValue().GetRef(number, generation))
        number = 0;
    if (m_fonts.find(number) != m_fonts.end())
        return;
    auto record = std::make_unique<DPKFontRecord>();
    record->objectNumber = number;
    record->hasProgram = font->IsEmbedded() ? 1 : 0;
    record->displayName = DPKWidenName(font->GetDisplayName());
    record->lookupName = DPKWidenName(font->GetLookupName());
    // The resource name stands in for a missing display or lookup name.
    if (record->displayName.GetLength() == 0)
        record->displayName = DPKWidenName(font->GetResourceName());
    if (record->lookupName.GetLength() == 0)
        record->lookupName = DPKWidenName(font->GetResourceName());
    record->family = DPKWidenName(font->GetFontFamily());
    record->kind = font->GetKind();
    record->style = font->GetStyle();
    record->encodingName = DPKWidenName(font->GetEncodingName());
    record->hasToUnicode = font->HasToUnicode() ? 1 : 0;
    record->programObject = font->GetProgramObject();
    record->programData = font->GetProgramData();
    if (record->programData != nullptr)
        record->programHolder = font->GetProgramHolder();
    record->programLength = font->GetProgramLength();
    // Metrics are stored in thousandths and truncated, so 0.5 becomes 500. A font without CID
    // metrics stores just its missing width, in the first slot.
    if (const double* metrics = font->GetCIDMetrics())
        for (int i = 0; i < 3; ++i)
            record->metrics[i] = static_cast<int32_t>(metrics[i] * 1000);
    else
        record->metrics[0] = static_cast<int32_t>(font->GetMissingWidth() * 1000);
    // The search goes from exact to loose: the lookup name, then the family name the registry
    // resolves it to, then the default file for the charset. Only the last marks the record as
    // substituted.
    if (!font->IsEmbedded() && registry != nullptr && record->lookupName.GetLength() != 0) {
        CWideString path;
        const wchar_t* family = nullptr;
        if (registry->FindFontFile(record->lookupName.GetString(), path, &family) == 0 || path.GetLength() == 0) {
            CWideString normalised;
            if (registry->ResolveFamilyName(record->lookupName.GetString(), normalised) != 0 &&
                normalised.GetLength() != 0)
                registry->FindFontFile(normalised.GetString(), path, &family);
        }
        if (path.GetLength() == 0) {
            if (const wchar_t* fallback = registry->GetDefaultFontFile(font->GetCharset())) {
                path = fallback;
                record->substituted = 1;
            }
        }
        if (path.GetLength() != 0)
            record->systemFontPath = path;
    }
    // As with images, the borrowed pointer is taken before the move empties record.
    m_allFonts.emplace(number, record.get());
    m_fonts.emplace(number, std::move(record));
}

// Adds the records gathered so far, nested ones included, to a map that lasts until Clear. Calling
// it again after more recording adds the new numbers and leaves existing entries alone. If memory
// runs out, the map holds what went in before that.
const std::map<int32_t, const DPKFontRecord*>& CDPKDisplayList::ExportFonts()
{
    try {
        m_exportedFonts.insert(m_allFonts.begin(), m_allFonts.end());
    } catch (const std::bad_alloc&) {
    }
    return m_exportedFonts;
}

const std::map<int32_t, const DPKDisplayImageRecord*>& CDPKDisplayList::ExportImages()
{
    try {
        m_exportedImages.insert(m_allImages.begin(), m_allImages.end());
    } catch (const std::bad_alloc&) {
    }
    return m_exportedImages;
}

void CDPKDisplayList::PushState()
{
    try {
        // The marker is a member of the list itself, recognised by its address. The stack owns
        // nothing, so its entries are never deleted through it.
        m_stateStack.push_back(&m_saveMarker);
    } catch (const std::bad_alloc&) {
    }
}

// Drops the text clips added since the last PushState, with its marker: marker, T1, marker, T2
// becomes marker, T1. With no marker left, the stack is simply emptied.
void CDPKDisplayList::PopState()
{
    while (!m_stateStack.empty()) {
        DPKDisplayItem* top = m_stateStack.back();
        m_stateStack.pop_back();
        if (top == &m_saveMarker)
            break;
    }
}

// Frees the recording and leaves the list ready for another. Only this list's own items are
// deleted; the contents of forms, patterns and glyphs belong to the nested lists and go with them.
void CDPKDisplayList::Clear()
{
    for (DPKDisplayItem* item : m_items)
        delete item;
    m_items.clear();
    m_stateStack.clear();
    while (m_firstStyle != nullptr) {
        DPKPaintStyle* next = m_firstStyle->next;
        delete m_firstStyle;
        m_firstStyle = next;
    }
    m_lastStyle = nullptr;
    m_currentStyle = nullptr;
    // These point into the chain just freed. Left set, they would let the next text run compare
    // against and reuse a deleted style.
    m_textStyle = nullptr;
    m_textStyleBase = nullptr;
    m_glyphs.clear();
    m_fonts.clear();
    m_images.clear();
    m_allFonts.clear();
    m_allImages.clear();
    m_exportedFonts.clear();
    m_exportedImages.clear();
    // Pattern items are not in m_items, so they are deleted here. A form's formItem was in m_items
    // and is already gone.
    for (auto& [name, content] : m_named)
        if (content.kind == kDPKItemPattern)
            delete content.patternItem;
    m_named.clear();
    m_orphanPatterns.clear();
    // The nested lists go after every item that copied their pointers.
    m_nested.clear();
    m_fillPattern = nullptr;
    m_strokePattern = nullptr;
    m_state = nullptr;
}

void CDPKDisplayList::Destroy()
{
    // clear() keeps a vector's capacity, so the shrink requests after it are what can give the
    // memory back.
    Clear();
    m_items.shrink_to_fit();
    m_stateStack.shrink_to_fit();
    m_nested.shrink_to_fit();
}
