// Form controls drawn with their page: a still picture of each control in
// its current state, from the model and the value of its bound field.
// Drawing reads the model and never changes it: what a picture needs that
// the model lacks (the look of a square toggle's border, a list's row
// height) is worked out for this drawing only, so rendering a book never
// changes what a save writes.
#include "Engine/VELM/Interactive/ControlDraw.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// The numbers that appearance, shape and mark hold in the model; the drawing compares against them
// directly, so they must keep these values. A number outside them draws less and fails nothing: an
// unknown appearance has no bevel, an unknown shape no outline, an unknown mark nothing.
constexpr int kAppearanceRaised = 0;
constexpr int kAppearanceSunken = 1;
constexpr int kAppearanceFlat = 2;
constexpr int kSolidCircle = 0;
constexpr int kSolidSquare = 1;
constexpr int kSunkenCircle = 2;
constexpr int kSunkenSquare = 3;
constexpr int kMarkCheck = 0;
constexpr int kMarkCross = 1;
constexpr int kMarkStar = 2;
constexpr int kMarkCircle = 3;
constexpr int kCharsetGb2312 = 134;
// The drop-down button keeps this far from the input field's edges.
constexpr double kButtonMargin = 2.0;

// Packs alpha into the top byte, then red, green and blue. The parts are not masked, so each must
// lie in 0 to 255 or it spills into its neighbour; 255, 240, 240, 240 gives 0xFFF0F0F0.
uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The length of the vector (a, b), which turns a width in control units into a pen width on the
// device. A turned matrix still gives its plain scale: a = 3 and b = 4 give 5. The shift in e and
// f has no part in it.
double XScale(const CFloatMatrix& m) { return std::sqrt(double(m.a) * m.a + double(m.b) * m.b); }

// A path the device made, given back when the scope ends.
struct DevicePath {
    // The path may be null when the device can't make one, so users of this type test path before
    // drawing. The device must outlive the scope, because the destructor hands the path back to
    // it.
    DevicePath(IDrawDevice* device) : device(device), path(device->CreatePath(nullptr)) {}
    ~DevicePath()
    {
        if (path != nullptr)
            device->ReleaseObject(path);
    }
    // A copy would give the same path back to the device twice.
    DevicePath(const DevicePath&) = delete;
    DevicePath& operator=(const DevicePath&) = delete;

    IDrawDevice* device;
    CDrawPath* path;
};

// Works on the device's one pen, so dash style, width and colour are set again for each stroke;
// otherwise the settings of the last drawing would show. Width and path are in device coordinates.
void Stroke(IDrawDevice* device, CDrawPath* path, double width, uint32_t color)
{
    CDrawPen* pen = device->GetPen();
    pen->SetDashStyle(0);
    pen->SetWidth(width);
    pen->SetColor(color);
    device->StrokePath(path);
}

void Fill(IDrawDevice* device, CDrawPath* path, uint32_t color)
{
    device->GetBrush()->SetColor(color);
    device->FillPath(path);
}

// A fill record whose colour was never set still paints, in the default fill. That differs from a
// null fill record, for which the callers paint no fill at all.
uint32_t FillColor(const CXEKControlAppearance& fill)
{
    return fill.color.value != nullptr ? fill.color.value->GetColorWord() : XEKInitControlColors().defaultFill;
}

// What a border draws with; the appearance may differ from the model's for
// one drawing.
struct BorderLook {
    double width = 0.0;
    uint32_t color = 0;
    int appearance = kAppearanceRaised;
};

BorderLook LookOf(const CXEKTextAppearance& border)
{
    // A negative line width counts as 0, so the insets worked out from it can't turn outward.
    return {std::max(border.lineWidth, 0.0), border.color.GetColorWord(), border.appearance};
}

// Paints in the order fill, border, bevel, so that each covers the edge of the one before. One
// path serves all three. Either fill or border may be null, and without a border the work ends
// after the fill.
void DrawBox(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect,
             const CXEKControlAppearance* fill, const BorderLook* border)
{
    if (device == nullptr || (fill == nullptr && border == nullptr))
        return;
    DevicePath made(device);
    if (made.path == nullptr)
        return;
    AddTransformedRectToPath(matrix, rect, made.path);
    if (fill != nullptr)
        Fill(device, made.path, FillColor(*fill));
    if (border == nullptr)
        return;
    const double w = border->width;
    // w stays in control units for the corner arithmetic, while pen is the same width on the
    // device: a width of 2 under a scale of 3 strokes 6 wide.
    const double pen = w * XScale(matrix);
    Stroke(device, made.path, pen, border->color);
    if (border->appearance != kAppearanceRaised && border->appearance != kAppearanceSunken)
        return;
    // Corners of the bevel, one border width inside, from bottom left over top left and top right
    // to bottom right. For a box from (0, 0) to (20, 10) with w = 1 they are (1, 9), (1, 1), (19,
    // 1) and (19, 9).
    CDoubleVector p[4] = {{rect.left + w, rect.bottom - w},
                          {rect.left + w, rect.top + w},
                          {rect.right - w, rect.top + w},
                          {rect.right - w, rect.bottom - w}};
    // The lines below go into the path as they are, so the corners must be in device coordinates
    // first.
    for (CDoubleVector& point : p)
        CFloatMatrix::TransformPoint(matrix, point);
    const uint32_t light = XEKInitControlColors().lightEdge;
    const uint32_t shade = XEKShadeColor(border->color);
    const bool raised = border->appearance == kAppearanceRaised;
    // The outline is still in the path and has to go, or it would be stroked again in the bevel's
    // colour. The left and top edges form the first half, the right and bottom edges the second;
    // raised and sunken only swap the two colours.
    made.path->Reset();
    made.path->AddLine(p[0].x, p[0].y, p[1].x, p[1].y);
    made.path->AddLine(p[1].x, p[1].y, p[2].x, p[2].y);
    Stroke(device, made.path, pen, raised ? light : shade);
    made.path->Reset();
    made.path->AddLine(p[2].x, p[2].y, p[3].x, p[3].y);
    made.path->AddLine(p[3].x, p[3].y, p[0].x, p[0].y);
    Stroke(device, made.path, pen, raised ? shade : light);
}

// Circles and marks are built from a rectangle already in device coordinates, because no matrix is
// applied to them afterwards.
CDoubleRect DeviceBounds(const CFloatMatrix& matrix, const CDoubleRect& rect)
{
    CDoubleRect out;
    CFloatMatrix::TransformRect(out, matrix, rect);
    return out;
}

// Expects a state other than 0: 1 takes the colour of a set mark, and whatever else comes takes
// the neutral one. The width f is in device units and is not scaled again.
void DrawMark(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect, double f, int mark,
              int state)
{
    DevicePath made(device);
    if (made.path == nullptr)
        return;
    CDrawPath* path = made.path;
    const XEKControlColors& colors = XEKInitControlColors();
    const uint32_t color = state == 1 ? colors.setMark : colors.neutralMark;
    // Pen and brush both get the colour up front, since the check and the cross are stroked while
    // the star and the circle are filled.
    CDrawPen* pen = device->GetPen();
    pen->SetDashStyle(0);
    pen->SetWidth(f);
    pen->SetColor(color);
    device->GetBrush()->SetColor(color);
    const CDoubleRect box =
        DeviceBounds(matrix, CDoubleRect(rect.left + 2 * f, rect.top + 2 * f, rect.right - 2 * f, rect.bottom - 2 * f));
    const double L = box.left, T = box.top, R = box.right, B = box.bottom;
    switch (mark) {
    case kMarkCheck:
        // Starts half way down the left side, dips to the bottom a third of the way across and
        // rises to the top right corner. A box from (0, 0) to (30, 20) gives (0, 10), (10, 20),
        // (30, 0).
        path->MoveTo(L, (T + B) / 2);
        path->LineTo(L + (R - L) / 3, B);
        path->LineTo(R, T);
        device->StrokePath(path);
        break;
    case kMarkCross:
        path->AddLine(L, T, R, B);
        // Starts a new figure, so that the end of the first diagonal is not joined to the start of
        // the second.
        path->BeginFigure();
        path->AddLine(R, T, L, B);
        device->StrokePath(path);
        break;
    case kMarkStar: {
        const double middle = (L + R) / 2;
        const double arm = (R - L) / 3.2;
        const double shoulder = T + 0.375 * (B - T);
        // A five-pointed star in one closed line, going from point to point across the middle. In
        // a box from (0, 0) to (32, 16) arm is 10 and shoulder 6, so the points are (16, 0), (6,
        // 16), (32, 6), (0, 6) and (26, 16).
        path->MoveTo(middle, T);
        path->LineTo(middle - arm, B);
        path->LineTo(R, shoulder);
        path->LineTo(L, shoulder);
        path->LineTo(middle + arm, B);
        path->Close();
        // The line crosses itself, so the fill rule decides how the middle of the star is painted;
        // it has to be set before the fill.
        path->SetFillRule(1);
        device->FillPath(path);
        break;
    }
    case kMarkCircle:
        path->AddArc(&box, 0, 360, nullptr);
        device->FillPath(path);
        break;
    default:
        break;
    }
}

// The bound value of a control, or null when the lookup fails.
const wchar_t* BoundValue(const CXEKFormControl& control)
{
    // The callers only read the text and never free it.
    const wchar_t* value = nullptr;
    return control.GetBoundValue(&value) == EngineResult::kOk ? value : nullptr;
}

// A null value compares as empty text, so it equals an entry whose own value is empty.
bool SameText(const CWideString& a, const wchar_t* b) { return a == (b != nullptr ? b : L""); }

// Style sizes are in points and the layout works in the document's units. A control without a
// context has nothing to convert with, and its points are used as they are.
double TextSizeUnits(const CXEKFormControl& control, const CXEKControlTextStyle* style)
{
    const double points = style != nullptr ? style->size : XEKInitControlColors().textSize;
    const CXEKDocContext* context = control.GetContext();
    return context != nullptr ? context->PointsToUnits(points) : points;
}

// A style's alignment (left, middle, right, justify) as the layout numbers
// them (left, right, centre, justify).
int LayoutAlignment(int hAlign)
{
    // The index is the style's number: middle (1) becomes 2 and right (2) becomes 1. A number
    // outside 0 to 3 falls back to left.
    static const int kMap[] = {0, 2, 1, 3};
    return hAlign >= 0 && hAlign <= 3 ? kMap[hAlign] : 0;
}

struct ProcessorDeleter {
    void operator()(ISimpleBlockProcessor* processor) const { DestroySimpleBlockProcessor(processor); }
};

// The frame every kind but the radio draws in: clipped to the box, through
// a layer when translucent.
template <class Part>
void DrawInFrame(CXEKFormControl& control, IDrawDevice* device, const CFloatMatrix& matrix, Part part)
{
    if (device == nullptr || control.IsInvisible())
        return;
    // The guards are destroyed in reverse order, so the layer ends while the clip still holds.
    // Swapping the two declarations would change that.
    CXEKClipGuard clip(device, matrix, control.width, control.height);
    CXEKLayerGuard layer(device, matrix, control.width, control.height, control.GetAlpha());
    // Frame and part both draw with the layer's matrix, not the one passed in, because the layer
    // may have coordinates of its own. The frame goes first and the part is painted over it.
    control.DrawFrame(device, layer.GetMatrix());
    part(layer.GetMatrix());
}

// Takes a value of the form "[name]:data" with the picture in Base64 after the first "]:". So
// "[a]:AQID" decodes to the bytes 1, 2, 3. A value of another form, or a step that fails, leaves
// the field without a picture and reports nothing.
void DrawImageValue(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect, const wchar_t* value)
{
    if (value == nullptr || value[0] != L'[')
        return;
    const wchar_t* marker = std::wcsstr(value + 1, L"]:");
    if (marker == nullptr || marker[2] == 0)
        return;
    std::string narrow;
    // The decoder reads single bytes. A character beyond ASCII becomes '?', which is not a Base64
    // character, rather than being cut down to a byte that might pass for one.
    for (const wchar_t* c = marker + 2; *c != 0; ++c)
        narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    unsigned char* bytes = nullptr;
    int length = 0;
    if (CBase64Codec().Decode(narrow.data(), static_cast<int>(narrow.size()), &bytes, &length) != EngineResult::kOk ||
        bytes == nullptr)
        return;
    std::unique_ptr<unsigned char[]> owned(bytes);
    // The record points into the decoded bytes. They are declared ahead of the stream and so are
    // freed after it; keep that order.
    EosMemoryStreamParam record{owned.get(), length, length};
    IEosStream* made = nullptr;
    if (CreateStream(&made, 2, &record, 1) != EngineResult::kOk || made == nullptr)
        return;
    XEKStreamPtr stream(made);
    CDrawBitmap* image = device->LoadBitmapFromStream(stream.get());
    if (image == nullptr)
        return;
    device->DrawBitmap(image, &rect, 1.0f, &matrix);
    device->ReleaseObject(image);
}

} // namespace

const XEKControlColors& XEKInitControlColors()
{
    // Built on the first call and constant from then on; the language makes this first call safe
    // to reach from several threads. The line width and text size are not set here and keep the
    // defaults from their declaration.
    static const XEKControlColors colors = [] {
        XEKControlColors made;
        made.defaultFill = Argb(255, 240, 240, 240);
        made.lightEdge = Argb(255, 255, 255, 255);
        made.setMark = Argb(255, 0, 0, 0);
        made.neutralMark = Argb(255, 128, 128, 128);
        made.defaultText = Argb(255, 0, 0, 0);
        made.buttonFace = Argb(255, 220, 220, 220);
        made.buttonOutline = Argb(255, 0, 0, 0);
        return made;
    }();
    return colors;
}

// Only the colour parts move: 0 becomes 127, 128 becomes 191 and 255 stays 255, so opaque black
// gives 0xFF7F7F7F. A white border therefore gets a shade side as white as its light side.
uint32_t XEKShadeColor(uint32_t argb)
{
    const auto half = [](uint32_t c) { return (c + 255) / 2; };
    return (argb & 0xFF000000u) | half(argb >> 16 & 0xFF) << 16 | half(argb >> 8 & 0xFF) << 8 | half(argb & 0xFF);
}

void XEKDrawControlBox(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect,
                       const CXEKControlAppearance* fill, const CXEKTextAppearance* border)
{
    if (border == nullptr) {
        DrawBox(device, matrix, rect, fill, nullptr);
        return;
    }
    // The drawing works on a copy of the border's width, colour and appearance, which is what lets
    // a toggle draw with another appearance than the model holds.
    const BorderLook look = LookOf(*border);
    DrawBox(device, matrix, rect, fill, &look);
}

void XEKDrawToggle(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect,
                   const CXEKControlAppearance* fill, const CXEKTextAppearance* border, int shape, int mark,
                   int state)
{
    if (device == nullptr)
        return;
    // The width is needed even without a border, because the mark below takes its pen from it.
    // With the default width of 1 and a scale of 2, f is 2.
    const double w = border != nullptr ? std::max(border->lineWidth, 0.0) : XEKInitControlColors().lineWidth;
    const double f = w * XScale(matrix);
    if (border != nullptr) {
        // Only this local copy gets the appearance that the shape calls for.
        BorderLook look = LookOf(*border);
        if (shape == kSolidSquare || shape == kSunkenSquare) {
            look.appearance = shape == kSolidSquare ? kAppearanceFlat : kAppearanceSunken;
            DrawBox(device, matrix, rect, fill, &look);
        } else if (shape == kSolidCircle || shape == kSunkenCircle) {
            DevicePath made(device);
            if (made.path != nullptr) {
                CDoubleRect circle = DeviceBounds(matrix, rect);
                made.path->AddArc(&circle, 0, 360, nullptr);
                if (fill != nullptr)
                    Fill(device, made.path, FillColor(*fill));
                Stroke(device, made.path, f, look.color);
                if (shape == kSunkenCircle) {
                    made.path->Reset();
                    // The shaded half circle runs outside the outline, one pen width larger on
                    // each side: with f = 2 a circle from 10 to 30 gets an arc on 8 to 32. The
                    // path was reset first so that the full circle is not stroked again.
                    circle = CDoubleRect(circle.left - f, circle.top - f, circle.right + f, circle.bottom + f);
                    made.path->AddArc(&circle, 135, 180, nullptr);
                    Stroke(device, made.path, f, XEKShadeColor(look.color));
                }
            }
        }
    }
    // Stands outside the border test, so a toggle without a border still shows its mark.
    if (state != 0)
        DrawMark(device, matrix, rect, f, mark, state);
}

// Lays the text out in a box as large as the rectangle, measures the lines to be shown, moves them
// by the vertical alignment and paints glyph by glyph. Without a document context there is no font
// cache and nothing is drawn.
void XEKDrawControlText(const CXEKFormControl& control, IDrawDevice* device, const CFloatMatrix& matrix,
                        const CDoubleRect& rect, const wchar_t* text, const CXEKControlTextStyle* style,
                        bool multipleLines, double lineSpacing)
{
    if (device == nullptr || text == nullptr || *text == 0)
        return;
    CXEKDocContext* context = control.GetContext();
    CXEKFontCache* fonts = context != nullptr ? context->GetFontCache() : nullptr;
    if (fonts == nullptr)
        return;
    // Without a style the text stands left and vertically in the middle.
    const int hAlign = style != nullptr ? style->hAlign : 0;
    const int vAlign = style != nullptr ? style->vAlign : 1;
    const uint32_t color = style != nullptr ? style->color.GetColorWord() : XEKInitControlColors().defaultText;
    __MP_BOX box;
    // The layout knows only the size of the rectangle; its position is added to each glyph when it
    // is painted.
    box.X1 = rect.right - rect.left;
    box.Y1 = std::fabs(rect.bottom - rect.top);

    CXEKLayoutFontEngine engine(fonts);
    std::unique_ptr<ISimpleBlockProcessor, ProcessorDeleter> processor(
        CreateSimpleBlockProcessor(&box, 0, 0, &engine));
    if (processor == nullptr)
        return;
    // Realizing a font changes the face the font manager has current, so
    // the layout and the glyphs drawn from it hold it for writing.
    CRWLockGuard hold(fonts->GetLock(), CRWLockGuard::kWrite);
    // A style that names no font is treated like no style here. The guard above is already held
    // and lasts to the end of the function, so the early returns below release it too.
    const CWideString fontName = style != nullptr && !style->font.IsEmpty()
                                     ? style->font
                                     : XEKGetDefaultFontName(fonts, kCharsetGb2312);
    if (processor->SetFont(1, fontName.GetString(), TextSizeUnits(control, style)) == 0)
        return;
    processor->SetAlignment(LayoutAlignment(hAlign));
    processor->SetLineGap(lineSpacing);
    const int status = processor->LayoutText(text, 0);
    ISimpleBlockLayoutEnumerator* lines = processor->GetLayoutEnumerator();
    if (status == kSimpleLayoutNoFont || status == kSimpleLayoutNothing || lines == nullptr)
        return;

    // The glyphs to draw and the extent they cover: the first line alone,
    // or every line.
    lines->Reset();
    int glyphs = 0;
    double top = 0.0;
    double bottom = 0.0;
    bool any = false;
    __MP_LINEINFO line;
    // The first line sets top and bottom outright, since a starting value of 0 could lie outside
    // the text. Lines of 5 and 7 items give 12 glyphs, or 5 when only one line is wanted, and that
    // count is what stops the painting loop.
    while (lines->NextLine()) {
        lines->GetLineInfo(&line);
        const double lineTop = line.dBaseline - line.dAscent;
        const double lineBottom = line.dBaseline - line.dDescent;
        top = any ? std::min(top, lineTop) : lineTop;
        bottom = any ? std::max(bottom, lineBottom) : lineBottom;
        glyphs += std::max(line.nItemCount, 0);
        any = true;
        if (!multipleLines)
            break;
    }
    if (!any || glyphs == 0)
        return;
    double offset = 0.0;
    // Only a finished layout is moved; with another status the text starts at the top. A text 10
    // high in a rectangle 40 high moves by 30 for alignment 2, by 15 for 1 and by 0 otherwise.
    // Text as high as the rectangle or higher stays put.
    if (status == kSimpleLayoutDone) {
        const double height = std::fabs(rect.bottom - rect.top);
        const double extent = bottom - top;
        if (extent < height)
            offset = vAlign == 2 ? height - extent : vAlign == 1 ? (height - extent) / 2 : 0.0;
    }

    CXEKTextState state;
    state.context = context;
    state.fontInfo = engine.GetFontInfo();
    const CWideString drawFont = engine.GetFontName();
    // The name is a pointer into drawFont, which therefore has to live as long as the painter uses
    // the state.
    state.fontInfo.name = drawFont.IsEmpty() ? nullptr : drawFont.GetString();
    state.fontInfo.size = engine.GetSize();
    std::unique_ptr<CXEKGlyphPainter> painter;
    DevicePath glyphPath(device);
    // Only the outline painter works with the path, so a device that made none can still draw
    // through bitmaps.
    if (XEKWantsGlyphOutlines(device) || XEKTextNeedsOutlines(matrix, state.fontInfo.size)) {
        if (glyphPath.path == nullptr)
            return;
        painter.reset(new (std::nothrow) CXEKGlyphPathPainter(&state, matrix, device, glyphPath.path, true));
    } else {
        painter.reset(new (std::nothrow) CXEKGlyphBitmapPainter(&state, matrix, device));
    }
    if (painter == nullptr)
        return;
    device->GetBrush()->SetColor(color);
    const XEKGlyphRecord record;
    lines->Reset();
    __MP_CHARINFO info;
    // The count is tested before the enumerator moves on, so it never steps past the last glyph
    // wanted. Items skipped inside the loop still use up the count, because the line's item count
    // included them.
    for (int drawn = 0; drawn < glyphs && lines->NextChar(); ++drawn) {
        lines->GetCharInfo(&info);
        // Blanks and control characters that the layout marks invisible have nothing to paint.
        if (info.nChar <= 0x20 && info.bVisible == 0)
            continue;
        painter->DrawGlyph(rect.left + info.x, rect.top + info.y + offset, info.nChar, record, false);
    }
}

// The kinds.

void CXEKFormControl::DrawFrame(IDrawDevice* device, const CFloatMatrix& matrix)
{
    if (device == nullptr || invisible)
        return;
    // A background or a border alone is enough here, unlike the input area of text fields and
    // lists, which is drawn only with both. The box starts at (0, 0) because the matrix already
    // places the control.
    if (background != nullptr || border != nullptr)
        XEKDrawControlBox(device, matrix, CDoubleRect(0, 0, width, height), background, border);
    DrawCaption(device, matrix);
}

void CXEKFormControl::DrawCaption(IDrawDevice* device, const CFloatMatrix& matrix)
{
    if (device == nullptr || invisible || caption.textObj == nullptr || caption.textObj->empty())
        return;
    // One context serves all the caption's objects and is released after the last of them.
    CXEKDrawContext context(device, matrix);
    for (CXEKPageObject* object : *caption.textObj)
        if (object != nullptr)
            object->Draw(device, matrix, &context, nullptr);
    context.Release();
}

// A button has nothing beyond its frame: background, border and caption come from DrawFrame, and
// the part is empty.
void CXEKButton::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix, [](const CFloatMatrix&) {});
}

void CXEKImageField::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix,
                [&](const CFloatMatrix& m) { DrawImageValue(device, m, uiBoundary, BoundValue(*this)); });
}

void CXEKCheckBox::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix, [&](const CFloatMatrix& m) {
        const wchar_t* value = BoundValue(*this);
        int state = 0;
        // The set value is tested first and wins if both texts are equal. A value that matches
        // neither, or a failed lookup, leaves the box without a mark.
        if (value != nullptr)
            state = SameText(onValue, value) ? 1 : SameText(neutralValue, value) ? 2 : 0;
        XEKDrawToggle(device, m, uiBoundary, uiBackground, uiBorder, shape, mark, state);
    });
}

void CXEKRadioGroup::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam)
{
    DrawInFrame(*this, device, matrix, [&](const CFloatMatrix& m) {
        // Also guards the loop, which follows the radio pointer without a test of its own.
        if (GetRadioCount() == 0)
            return;
        const wchar_t* value = nullptr;
        const bool found = GetBoundValue(&value) == EngineResult::kOk;
        for (CXEKRadio* entry : *radio) {
            if (entry == nullptr)
                continue;
            // Has to come before the call, since the radio's Draw takes its mark from selected.
            // After a failed lookup no radio is selected; after a good one, each radio with an
            // equal value is.
            entry->selected = found && SameText(entry->value, value);
            entry->Draw(device, m, drawParam);
        }
    });
}

// Sets up its own clip and frame instead of using DrawInFrame, and opens no layer: drawn by its
// group, it already paints into the group's layer.
void CXEKRadio::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || invisible)
        return;
    // Moves the origin to the radio's position, so that clip, frame and toggle below can all count
    // from the radio's own corner.
    CFloatMatrix placed;
    CFloatMatrix shift;
    shift.e = static_cast<float>(pos.x);
    shift.f = static_cast<float>(pos.y);
    CFloatMatrix::Concat(shift, matrix, placed);
    CXEKClipGuard clip(device, placed, width, height);
    DrawFrame(device, placed);
    // A radio is either set or clear; the neutral state belongs to check boxes alone.
    XEKDrawToggle(device, placed, uiBoundary, uiBackground, uiBorder, shape, mark, selected ? 1 : 0);
}

void CXEKTextField::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix, [&](const CFloatMatrix& m) {
        if (uiBackground != nullptr && uiBorder != nullptr)
            XEKDrawControlBox(device, m, uiBoundary, uiBackground, uiBorder);
        // Read after the box is drawn, so a field whose lookup fails still shows its empty input
        // area.
        const wchar_t* value = BoundValue(*this);
        if (value == nullptr)
            return;
        const double inset = XEKInitControlColors().lineWidth;
        CDoubleRect area;
        // Keeps the text off the border and inside the control. An area from (0, 0) to (100, 20)
        // in a control 80 by 20 leaves 1 to 80 across and 1 to 19 down.
        CDoubleRect::Intersect(area,
                               CDoubleRect(uiBoundary.left + inset, uiBoundary.top + inset, uiBoundary.right - inset,
                                           uiBoundary.bottom - inset),
                               CDoubleRect(0, 0, width, height));
        XEKDrawControlText(*this, device, m, area, value, textStyle, multipleLine, lineSpacing);
    });
}

void CXEKDropdownList::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix, [&](const CFloatMatrix& m) {
        if (inputFieldBackground != nullptr && inputFieldBorder != nullptr)
            XEKDrawControlBox(device, m, uiBoundary, inputFieldBackground, inputFieldBorder);
        // Asks for the result itself rather than through BoundValue, so a lookup that succeeds
        // with a null value can still match an item whose value is empty.
        const wchar_t* value = nullptr;
        if (GetBoundValue(&value) == EngineResult::kOk && GetItemCount() > 0) {
            const CXEKListItem* shown = nullptr;
            // The loop runs to the end, so among items with equal values the last one is shown.
            for (const CXEKListItem* item : *items->item)
                if (item != nullptr && SameText(item->itemValue, value))
                    shown = item;
            if (shown != nullptr && !shown->itemText.IsEmpty()) {
                const double s = TextSizeUnits(*this, textStyle);
                // Centres a band one text size high: in an area from 0 to 20 with size 10 it runs
                // from 5 to 15.
                const double top = (uiBoundary.top + uiBoundary.bottom - s) / 2;
                const double inset = XEKInitControlColors().lineWidth;
                XEKDrawControlText(*this, device, m,
                                   CDoubleRect(uiBoundary.left + inset, top, uiBoundary.right - inset, top + s),
                                   shown->itemText.GetString(), textStyle, false, 1.0);
            }
        }
        // The button is a square as high as the area less both margins, set against the right
        // edge. An area 28 high that ends at x = 100 gives d = 24 and a square from (74, 2) to
        // (98, 26).
        const double d = (uiBoundary.bottom - uiBoundary.top) - 2 * kButtonMargin;
        const CDoubleRect q(uiBoundary.right - kButtonMargin - d, uiBoundary.top + kButtonMargin,
                            uiBoundary.right - kButtonMargin, uiBoundary.bottom - kButtonMargin);
        DevicePath made(device);
        if (made.path == nullptr)
            return;
        const XEKControlColors& colors = XEKInitControlColors();
        AddTransformedRectToPath(m, q, made.path);
        Fill(device, made.path, colors.buttonFace);
        Stroke(device, made.path, colors.lineWidth * XScale(m), colors.buttonOutline);
        // A triangle pointing down, within the middle third of the button's width. For the square
        // from (74, 2) to (98, 26) the corners are (82, 14), (86, 18) and (90, 14).
        CDoubleVector corners[3] = {{q.left + d / 3, q.top + d / 2},
                                    {q.left + d / 2, q.bottom - d / 3},
                                    {q.right - d / 3, q.top + d / 2}};
        for (CDoubleVector& corner : corners)
            CFloatMatrix::TransformPoint(m, corner);
        made.path->Reset();
        made.path->MoveTo(corners[0].x, corners[0].y);
        made.path->LineTo(corners[1].x, corners[1].y);
        made.path->LineTo(corners[2].x, corners[2].y);
        made.path->Close();
        Fill(device, made.path, colors.buttonOutline);
    });
}

void CXEKListBox::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    DrawInFrame(*this, device, matrix, [&](const CFloatMatrix& m) {
        if (inputFieldBackground != nullptr && inputFieldBorder != nullptr)
            XEKDrawControlBox(device, m, uiBoundary, inputFieldBackground, inputFieldBorder);
        if (GetItemCount() == 0)
            return;
        // A list without a row height of its own draws rows one text line
        // high; the model keeps what it was read with.
        const double rowHeight = items->itemHeight > 0.0 ? items->itemHeight : TextSizeUnits(*this, textStyle);
        const double inset = XEKInitControlColors().lineWidth;
        // The first row starts one inset below the top and the others follow without a gap: with a
        // row height of 12 and the area at 0, they run from 1 to 13, from 13 to 25 and so on.
        CDoubleRect row(uiBoundary.left + inset, uiBoundary.top + inset, uiBoundary.right - inset,
                        uiBoundary.top + inset + rowHeight);
        for (const CXEKListItem* item : *items->item) {
            if (item != nullptr)
                XEKDrawControlText(*this, device, m, row, item->itemText.GetString(), textStyle, false, 1.0);
            // Moves on for a null item too, which leaves an empty row and keeps the later ones at
            // their places.
            row.top += rowHeight;
            row.bottom += rowHeight;
        }
    });
}
