#include "Engine/PDF/Annot/AnnotDefaultLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Annot/IDPKAnnotAppearance.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

// The four Bézier control offsets of a quarter circle of radius 1.
constexpr double kLookKappa = 0.5522847498;
// ZapfDingbats' place in the standard-font width tables.
constexpr int kLookDingbatsWidths = 13;
// The side of the note icon.
constexpr double kLookNoteIcon = 24;
// How far a field's attributes are looked for up its Parent chain.
constexpr int kLookFieldDepth = 32;
// Field flags (Ff) that matter for the look.
constexpr int kLookFlagMultiline = 1 << 12;
constexpr int kLookFlagPassword = 1 << 13;
constexpr int kLookFlagRadio = 1 << 15;
constexpr int kLookFlagPushButton = 1 << 16;
constexpr int kLookFlagCombo = 1 << 17;
constexpr int kLookFlagFileSelect = 1 << 20;
constexpr int kLookFlagComb = 1 << 24;
// A selected option of a list box is shown in white on black.
constexpr double kLookSelection = 0;
constexpr double kLookSelectedText = 1;
// Lines of field and note text are this many times the font size apart.
constexpr double kLookLeading = 1.15;

// An entry whose key is not among the built-in names, found by its text.
void LookGetByText(const CDPKDict& dict, const char* key, CDPKValue& out)
{
    // Only the key's text is interned: the dictionary is not changed.
    const_cast<CDPKDict&>(dict).GetByName(out, key);
}

struct LookColor {
    double c[4] = {0, 0, 0, 0};
    int n = 0;
};

LookColor LookColorFrom(const double* components, int count)
{
    LookColor color;
    if (components != nullptr && (count == 1 || count == 3 || count == 4)) {
        std::copy(components, components + count, color.c);
        color.n = count;
    }
    return color;
}

LookColor LookColorOfArray(const CDPKDict& dict, const char* key)
{
    CDPKValue value;
    LookGetByText(dict, key, value);
    const CDPKArray* array = value.GetArray();
    if (array == nullptr)
        return {};
    const std::vector<double> components = DPKReadColorArray(*array);
    return LookColorFrom(components.data(), static_cast<int>(components.size()));
}

double LookNumber(const CDPKDict& dict, const char* key, double fallback)
{
    CDPKValue value;
    dict.Get(value, key);
    return value.IsNumber() && std::isfinite(value.GetNumber()) ? value.GetNumber() : fallback;
}

// The value of a field attribute, from the widget or the nearest field
// above it that has one (FT, Ff, V and DA are inherited).
bool LookInherited(const CDPKValue& widget, const char* key, CDPKValue& out, bool keyIsText = false)
{
    CDPKValue node = widget;
    for (int depth = 0; depth < kLookFieldDepth; ++depth) {
        const CDPKDict* dict = node.GetDict();
        if (dict == nullptr)
            break;
        if (keyIsText)
            LookGetByText(*dict, key, out);
        else
            dict->Get(out, key);
        if (!out.IsNull() && !out.IsNone())
            return true;
        CDPKValue parent;
        dict->Get(parent, DPKNames::Parent);
        node = parent;
    }
    out.SetNull();
    return false;
}

// The catalog's AcroForm dictionary; null value when there is none.
void LookAcroForm(CDPKAnnotation& annotation, CDPKValue& out)
{
    out.SetNull();
    CDPKParser* parser = annotation.Owner() != nullptr ? annotation.Owner()->Parser() : nullptr;
    if (parser == nullptr || parser->GetRootNumber() <= 0)
        return;
    CDPKValue catalog;
    parser->LoadObject(catalog, parser->GetRootNumber(), parser->GetRootGeneration());
    if (const CDPKDict* dict = catalog.GetDict(); dict != nullptr)
        dict->Get(out, DPKNames::AcroForm);
}

bool LookNeedAppearances(CDPKAnnotation& annotation)
{
    CDPKValue form;
    LookAcroForm(annotation, form);
    CDPKValue need;
    if (const CDPKDict* dict = form.GetDict(); dict != nullptr)
        LookGetByText(*dict, "NeedAppearances", need);
    return need.IsBool() && need.GetBool();
}

bool LookIsWidget(const CDPKAnnotation& annotation)
{
    const CDPKDict* dict = annotation.Dictionary().GetDict();
    CDPKValue subtype;
    if (dict != nullptr)
        dict->Get(subtype, DPKNames::Subtype);
    return subtype.IsName() && std::strcmp(subtype.GetName(), DPKNames::Widget) == 0;
}

const char* LookFieldType(const CDPKAnnotation& annotation)
{
    CDPKValue type;
    LookInherited(annotation.Dictionary(), DPKNames::FT, type);
    return type.IsName() ? type.GetName() : "";
}

int LookFieldFlags(const CDPKAnnotation& annotation)
{
    CDPKValue flags;
    LookInherited(annotation.Dictionary(), DPKNames::Ff, flags);
    return flags.IsInteger() ? flags.GetInteger() : 0;
}

// What a default appearance string (DA) sets: the font size and the fill
// colour. Operands are taken from the numbers just before each operator.
struct LookTextStyle {
    double size = 12;
    LookColor color;
};

LookTextStyle LookParseDA(const wchar_t* da)
{
    LookTextStyle style;
    style.color.n = 1;
    if (da == nullptr)
        return style;
    std::vector<double> numbers;
    const std::wstring text(da);
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])) != 0)
            ++at;
        size_t end = at;
        while (end < text.size() && std::iswspace(static_cast<wint_t>(text[end])) == 0)
            ++end;
        if (end == at)
            break;
        const std::wstring token = text.substr(at, end - at);
        at = end;
        wchar_t* stop = nullptr;
        const double number = std::wcstod(token.c_str(), &stop);
        if (stop != nullptr && *stop == 0 && std::isfinite(number)) {
            numbers.push_back(number);
            continue;
        }
        const size_t count = token == L"g" ? 1 : token == L"rg" ? 3 : token == L"k" ? 4 : 0;
        if (count > 0 && numbers.size() >= count) {
            style.color = LookColorFrom(numbers.data() + numbers.size() - count, static_cast<int>(count));
        } else if (token == L"Tf" && !numbers.empty()) {
            style.size = numbers.back();
        }
        numbers.clear();
    }
    return style;
}

// The DA of a FreeText or of a field (inherited, else the form's).
std::unique_ptr<wchar_t[]> LookFieldDA(CDPKAnnotation& annotation)
{
    CDPKValue holder = annotation.Dictionary();
    for (int depth = 0; depth < kLookFieldDepth; ++depth) {
        const CDPKDict* dict = holder.GetDict();
        if (dict == nullptr)
            break;
        if (std::unique_ptr<wchar_t[]> da = DPKReadTextEntry(*dict, DPKNames::DA); da != nullptr)
            return da;
        CDPKValue parent;
        dict->Get(parent, DPKNames::Parent);
        holder = parent;
    }
    CDPKValue form;
    LookAcroForm(annotation, form);
    if (const CDPKDict* dict = form.GetDict(); dict != nullptr)
        return DPKReadTextEntry(*dict, DPKNames::DA);
    return nullptr;
}

void LookEllipse(IDPKAnnotAppearance& b, double cx, double cy, double rx, double ry)
{
    const double kx = rx * kLookKappa;
    const double ky = ry * kLookKappa;
    b.MoveTo(cx + rx, cy);
    b.CurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    b.CurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    b.CurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    b.CurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    b.ClosePath();
}

// Stroke and fill colours, and whether there is anything to paint.
struct LookPaint {
    LookColor stroke;
    LookColor fill;
    double width = 1;

    bool Strokes() const { return stroke.n > 0 && width > 0; }
    // Sets the colours and width for a path that may be filled.
    void Apply(IDPKAnnotAppearance& b) const
    {
        if (stroke.n > 0)
            b.SetStrokeColor(stroke.c, stroke.n);
        if (fill.n > 0)
            b.SetFillColor(fill.c, fill.n);
        b.SetLineWidth(width);
    }
    // Paints the current path: filled when closed and a fill is there.
    void Paint(IDPKAnnotAppearance& b, bool closed) const
    {
        if (closed && fill.n > 0 && Strokes())
            b.FillStroke(true);
        else if (closed && fill.n > 0)
            b.Fill(true);
        else if (Strokes())
            b.Stroke();
        else
            b.EndPath();
    }
};

// One line ending at tip; (dx, dy) the unit direction from the line
// towards the tip.
void LookLineEnding(IDPKAnnotAppearance& b, const LookPaint& paint, int style, double tipX, double tipY, double dx,
                    double dy)
{
    const double size = 3 + 3 * paint.width;
    const double half = size / 2;
    // The normal to the line.
    const double nx = -dy;
    const double ny = dx;
    // The arrows' wings: 30 degrees off the line.
    const double back = size * std::cos(M_PI / 6);
    const double wing = size * std::sin(M_PI / 6);
    switch (style) {
    case 1: // Square
        b.MoveTo(tipX + (dx + nx) * half, tipY + (dy + ny) * half);
        b.LineTo(tipX + (-dx + nx) * half, tipY + (-dy + ny) * half);
        b.LineTo(tipX + (-dx - nx) * half, tipY + (-dy - ny) * half);
        b.LineTo(tipX + (dx - nx) * half, tipY + (dy - ny) * half);
        b.ClosePath();
        paint.Paint(b, true);
        break;
    case 2: // Circle
        LookEllipse(b, tipX, tipY, half, half);
        paint.Paint(b, true);
        break;
    case 3: // Diamond
        b.MoveTo(tipX + dx * half, tipY + dy * half);
        b.LineTo(tipX + nx * half, tipY + ny * half);
        b.LineTo(tipX - dx * half, tipY - dy * half);
        b.LineTo(tipX - nx * half, tipY - ny * half);
        b.ClosePath();
        paint.Paint(b, true);
        break;
    case 4:   // OpenArrow
    case 5:   // ClosedArrow
    case 7:   // ROpenArrow
    case 8: { // RClosedArrow
        // A reversed arrow points back along the line from the tip.
        const double sign = style >= 7 ? -1 : 1;
        b.MoveTo(tipX - sign * dx * back + nx * wing, tipY - sign * dy * back + ny * wing);
        b.LineTo(tipX, tipY);
        b.LineTo(tipX - sign * dx * back - nx * wing, tipY - sign * dy * back - ny * wing);
        const bool closed = style == 5 || style == 8;
        if (closed)
            b.ClosePath();
        paint.Paint(b, closed);
        break;
    }
    case 6: // Butt
        b.MoveTo(tipX + nx * half, tipY + ny * half);
        b.LineTo(tipX - nx * half, tipY - ny * half);
        paint.Paint(b, false);
        break;
    case 9: { // Slash: 30 degrees clockwise from the normal
        const double sx = nx * std::cos(M_PI / 6) + dx * std::sin(M_PI / 6);
        const double sy = ny * std::cos(M_PI / 6) + dy * std::sin(M_PI / 6);
        b.MoveTo(tipX + sx * half, tipY + sy * half);
        b.LineTo(tipX - sx * half, tipY - sy * half);
        paint.Paint(b, false);
        break;
    }
    default:
        break;
    }
}

// Both endings of a path of points (x, y pairs) with at least two points.
void LookPathEndings(IDPKAnnotAppearance& b, const LookPaint& paint, const double* points, int count, int start,
                     int end)
{
    const auto ending = [&](int style, int tip, int from) {
        const double dx = points[2 * tip] - points[2 * from];
        const double dy = points[2 * tip + 1] - points[2 * from + 1];
        const double length = std::hypot(dx, dy);
        if (style > 0 && length > 0)
            LookLineEnding(b, paint, style, points[2 * tip], points[2 * tip + 1], dx / length, dy / length);
    };
    ending(start, 0, 1);
    ending(end, count - 1, count - 2);
}

// Interior colour through an interface of the kind.
template <typename Interface>
LookColor LookInterior(CDPKAnnotation& annotation, int id)
{
    auto* shape = static_cast<Interface*>(annotation.QueryInterface(id));
    const double* components = nullptr;
    const int count = shape != nullptr ? shape->GetInteriorColor(&components) : 0;
    return LookColorFrom(components, count);
}

LookPaint LookPaintOf(CDPKAnnotation& annotation)
{
    LookPaint paint;
    const double* components = nullptr;
    const int count = annotation.GetColor(&components);
    paint.stroke = LookColorFrom(components, count);
    paint.width = std::max(0.0, annotation.GetBorderWidth());
    return paint;
}

bool LookSquareCircle(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    LookPaint paint = LookPaintOf(annotation);
    paint.fill = LookInterior<IDPKSquareCircleAnnotation>(annotation, kDPKAnnotInterfaceSquareCircle);
    if (!paint.Strokes() && paint.fill.n == 0)
        return false;
    // The border lies inside the rectangle.
    const DPKRect r = annotation.GetRect(nullptr);
    const double inset = paint.Strokes() ? paint.width / 2 : 0;
    const DPKRect inner{r.left + inset, r.top - inset, r.right - inset, r.bottom + inset};
    if (!(inner.right > inner.left) || !(inner.top > inner.bottom))
        return false;
    paint.Apply(b);
    if (annotation.GetKind() == kDPKAnnotSquare)
        b.AddRect(&inner);
    else
        LookEllipse(b, (inner.left + inner.right) / 2, (inner.bottom + inner.top) / 2,
                    (inner.right - inner.left) / 2, (inner.top - inner.bottom) / 2);
    paint.Paint(b, true);
    return true;
}

bool LookLine(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    auto* line = static_cast<IDPKLineAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfaceLine));
    const double* points = line != nullptr ? line->GetLine() : nullptr;
    LookPaint paint = LookPaintOf(annotation);
    if (points == nullptr || !paint.Strokes())
        return false;
    paint.fill = LookInterior<IDPKLineAnnotation>(annotation, kDPKAnnotInterfaceLine);
    paint.Apply(b);
    b.MoveTo(points[0], points[1]);
    b.LineTo(points[2], points[3]);
    b.Stroke();
    LookPathEndings(b, paint, points, 2, line->GetLineEnding(true), line->GetLineEnding(false));
    return true;
}

bool LookPolygon(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    auto* shape = static_cast<IDPKPolygonAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfacePolygon));
    const double* points = nullptr;
    const int count = shape != nullptr ? shape->GetVertices(&points) : 0;
    LookPaint paint = LookPaintOf(annotation);
    const bool closed = annotation.GetKind() == kDPKAnnotPolygon;
    if (closed)
        paint.fill = LookInterior<IDPKPolygonAnnotation>(annotation, kDPKAnnotInterfacePolygon);
    if (count < 2 || points == nullptr || (!paint.Strokes() && paint.fill.n == 0))
        return false;
    paint.Apply(b);
    b.MoveTo(points[0], points[1]);
    for (int i = 1; i < count; ++i)
        b.LineTo(points[2 * i], points[2 * i + 1]);
    if (closed)
        b.ClosePath();
    paint.Paint(b, closed);
    if (!closed)
        LookPathEndings(b, paint, points, count, shape->GetLineEnding(true), shape->GetLineEnding(false));
    return true;
}

bool LookInk(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    auto* ink = static_cast<IDPKInkAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfaceInk));
    const LookPaint paint = LookPaintOf(annotation);
    if (ink == nullptr || !paint.Strokes())
        return false;
    paint.Apply(b);
    b.SetLineCap(1);
    b.SetLineJoin(1);
    bool drawn = false;
    for (int i = 0; i < ink->GetStrokeCount(); ++i) {
        const double* points = nullptr;
        const int count = ink->GetStroke(static_cast<unsigned>(i), &points);
        if (count < 1 || points == nullptr)
            continue;
        b.MoveTo(points[0], points[1]);
        // A single point is a dot: a round cap on a line of no length.
        b.LineTo(points[count > 1 ? 2 : 0], points[count > 1 ? 3 : 1]);
        for (int k = 2; k < count; ++k)
            b.LineTo(points[2 * k], points[2 * k + 1]);
        drawn = true;
    }
    if (drawn)
        b.Stroke();
    return drawn;
}

// One quadrilateral of QuadPoints: the upper edge p1 p2, the lower edge
// p3 p4, as writers put them; the text's direction is p3 to p4.
struct LookQuad {
    double x[4], y[4];
    double Height() const { return std::hypot(x[0] - x[2], y[0] - y[2]); }
};

// The quadrilaterals as written, whether or not they lie in the
// rectangle: viewers draw them where they stand.
std::vector<LookQuad> LookQuads(const CDPKAnnotation& annotation)
{
    std::vector<LookQuad> quads;
    const CDPKDict* dict = annotation.Dictionary().GetDict();
    CDPKValue value;
    if (dict != nullptr)
        dict->Get(value, DPKNames::QuadPoints);
    const CDPKArray* array = value.GetArray();
    if (array == nullptr)
        return quads;
    const std::vector<double> numbers = DPKReadVertices(*array);
    for (size_t i = 0; i + 8 <= numbers.size(); i += 8) {
        LookQuad q;
        for (int k = 0; k < 4; ++k) {
            q.x[k] = numbers[i + 2 * k];
            q.y[k] = numbers[i + 2 * k + 1];
        }
        quads.push_back(q);
    }
    return quads;
}

// A point on the quadrilateral's lower edge at t (0..1) lifted by lift
// times its height towards the upper edge.
void LookQuadPoint(const LookQuad& q, double t, double lift, double& x, double& y)
{
    const double bx = q.x[2] + (q.x[3] - q.x[2]) * t;
    const double by = q.y[2] + (q.y[3] - q.y[2]) * t;
    const double tx = q.x[0] + (q.x[1] - q.x[0]) * t;
    const double ty = q.y[0] + (q.y[1] - q.y[0]) * t;
    x = bx + (tx - bx) * lift;
    y = by + (ty - by) * lift;
}

void LookHighlightQuad(IDPKAnnotAppearance& b, const LookQuad& q)
{
    // Rounded ends a quarter of the height beyond the sides.
    const double length = std::hypot(q.x[3] - q.x[2], q.y[3] - q.y[2]);
    const double reach = q.Height() / 4 / (length > 0 ? length : 1);
    const double ux = (q.x[3] - q.x[2]) * reach;
    const double uy = (q.y[3] - q.y[2]) * reach;
    b.MoveTo(q.x[2], q.y[2]);
    b.LineTo(q.x[3], q.y[3]);
    b.CurveTo(q.x[3] + ux, q.y[3] + uy, q.x[1] + ux, q.y[1] + uy, q.x[1], q.y[1]);
    b.LineTo(q.x[0], q.y[0]);
    b.CurveTo(q.x[0] - ux, q.y[0] - uy, q.x[2] - ux, q.y[2] - uy, q.x[2], q.y[2]);
    b.ClosePath();
    b.Fill(true);
}

void LookSquiggleQuad(IDPKAnnotAppearance& b, const LookQuad& q)
{
    const double height = q.Height();
    const double length = std::hypot(q.x[3] - q.x[2], q.y[3] - q.y[2]);
    if (!(height > 0) || !(length > 0))
        return;
    // Teeth an eighth of the height high and wide.
    const int teeth = std::clamp(static_cast<int>(length / (height / 8)), 1, 4096);
    double x = 0;
    double y = 0;
    LookQuadPoint(q, 0, 1.0 / 16, x, y);
    b.MoveTo(x, y);
    for (int i = 1; i <= teeth; ++i) {
        LookQuadPoint(q, double(i) / teeth, (i % 2 != 0 ? 3.0 : 1.0) / 16, x, y);
        b.LineTo(x, y);
    }
    b.Stroke();
}

bool LookTextMarkup(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const std::vector<LookQuad> quads = LookQuads(annotation);
    const double* components = nullptr;
    const int count = annotation.GetColor(&components);
    LookColor color = LookColorFrom(components, count);
    if (quads.empty() || color.n == 0)
        return false;
    const int kind = annotation.GetKind();
    if (kind == kDPKAnnotHighlight) {
        // Multiplied, so the text under the mark stays readable.
        b.SetBlendMode(1);
        b.SetFillColor(color.c, color.n);
        for (const LookQuad& q : quads)
            LookHighlightQuad(b, q);
        return true;
    }
    b.SetStrokeColor(color.c, color.n);
    for (const LookQuad& q : quads) {
        const double height = q.Height();
        b.SetLineWidth(std::max(height / 16, 0.5));
        if (kind == kDPKAnnotSquiggly) {
            LookSquiggleQuad(b, q);
            continue;
        }
        // An underline just above the lower edge, a strike-out through the
        // middle of lower-case letters.
        const double lift = kind == kDPKAnnotUnderline ? 1.0 / 7 : 0.45;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        LookQuadPoint(q, 0, lift, x0, y0);
        LookQuadPoint(q, 1, lift, x1, y1);
        b.MoveTo(x0, y0);
        b.LineTo(x1, y1);
        b.Stroke();
    }
    return true;
}

bool LookWantsChinese(const wchar_t* text)
{
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p) {
        if (static_cast<uint32_t>(*p) >= 0x2E80)
            return true;
    }
    return false;
}

// The advance of text at size in the look's fonts: Helvetica's widths for
// ASCII, an em for CJK, the average Latin width for the rest.
double LookTextWidth(const std::wstring& text, double size)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    // Helvetica's place in the standard-font list.
    const CDPKStdFontWidthTable* widths = tables != nullptr ? tables->GetStdFontWidths(4) : nullptr;
    const char* const* names = DPKGetBuiltinEncoding(DPKBuiltinEncoding::WinAnsi);
    double units = 0;
    for (const wchar_t c : text) {
        const auto code = static_cast<uint32_t>(c);
        uint16_t width = 556;
        if (code >= 0x2E80)
            width = 1000;
        else if (code >= 0x20 && code < 0x80 && names != nullptr && names[code] != nullptr && widths != nullptr)
            DPKStdFontWidthLookup(widths, names[code], &width);
        units += width;
    }
    return units * size / 1000;
}

// A paragraph broken at blanks into lines no wider than width; a word wider
// than that has a line of its own.
void LookWrap(const std::wstring& paragraph, double size, double width, std::vector<std::wstring>& lines)
{
    std::wstring line;
    size_t at = 0;
    while (at <= paragraph.size()) {
        size_t end = paragraph.find(L' ', at);
        if (end == std::wstring::npos)
            end = paragraph.size();
        const std::wstring word = paragraph.substr(at, end - at);
        const std::wstring joined = line.empty() ? word : line + L' ' + word;
        if (!line.empty() && LookTextWidth(joined, size) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        at = end + 1;
    }
    lines.push_back(line);
}

// Lines of text from top left inside box, broken at line ends and, when
// wrap is set, where the box's width ends.
void LookTextLines(IDPKAnnotAppearance& b, const wchar_t* text, const LookTextStyle& style, const DPKRect& box,
                   bool wrap, int quadding = 0)
{
    if (text == nullptr || *text == 0)
        return;
    const int size = std::clamp(static_cast<int>(std::lround(style.size)), 1, 1000);
    std::vector<std::wstring> lines;
    std::wstring paragraph;
    for (const wchar_t* p = text;; ++p) {
        if (*p != 0 && *p != L'\r' && *p != L'\n') {
            paragraph += *p;
            continue;
        }
        if (wrap)
            LookWrap(paragraph, size, box.right - box.left, lines);
        else
            lines.push_back(paragraph);
        paragraph.clear();
        if (*p == L'\r' && p[1] == L'\n')
            ++p;
        if (*p == 0)
            break;
    }
    b.BeginText();
    b.SetFont(LookWantsChinese(text), size);
    if (style.color.n > 0)
        b.SetFillColor(style.color.c, style.color.n);
    double y = box.top - size * 0.9;
    for (const std::wstring& line : lines) {
        if (y < box.bottom - size)
            break;
        // Centred (1) or right-aligned (2) lines start by that share of the
        // room the line leaves.
        const double room = box.right - box.left - LookTextWidth(line, size);
        b.ShowTextAt(line.c_str(), box.left + room * std::clamp(quadding, 0, 2) / 2, y);
        y -= size * kLookLeading;
    }
    b.EndText();
}

// The number after key in a CSS-like style text ("font-size:12pt"); 0
// when it is not there.
double LookStyleNumber(const std::wstring& style, const wchar_t* key)
{
    const size_t at = style.find(key);
    if (at == std::wstring::npos)
        return 0;
    size_t p = at + std::wcslen(key);
    while (p < style.size() && (style[p] == L' ' || style[p] == L':'))
        ++p;
    // "font:" may name a weight or style before its size.
    while (p < style.size() && !(std::iswdigit(static_cast<wint_t>(style[p])) != 0 || style[p] == L'.') &&
           style[p] != L';')
        ++p;
    const double number = std::wcstod(style.c_str() + std::min(p, style.size()), nullptr);
    return std::isfinite(number) && number > 0 ? number : 0;
}

// What a rich-text style (FreeText DS, or a style attribute of RC) sets
// over the DA: the text colour ("color:#rrggbb") and size ("font-size" or
// the size in "font").
void LookApplyRichStyle(const std::wstring& style, LookTextStyle& out)
{
    const size_t color = style.find(L"color:");
    if (color != std::wstring::npos) {
        const size_t hash = style.find(L'#', color);
        if (hash != std::wstring::npos && hash + 7 <= style.size() && hash < color + 12) {
            const unsigned long rgb = std::wcstoul(style.substr(hash + 1, 6).c_str(), nullptr, 16);
            const double c[3] = {double((rgb >> 16) & 255) / 255, double((rgb >> 8) & 255) / 255,
                                 double(rgb & 255) / 255};
            out.color = LookColorFrom(c, 3);
        }
    }
    double size = LookStyleNumber(style, L"font-size");
    if (size <= 0 && style.find(L"font:") != std::wstring::npos)
        size = LookStyleNumber(style, L"font:");
    if (size > 0)
        out.size = size;
}

// The plain text of rich text (XHTML): tags dropped, each paragraph or
// line break a line end, the five named entities and numeric ones decoded.
// style receives the first style attribute met.
std::wstring LookRichTextPlain(const std::wstring& rich, std::wstring& style)
{
    std::wstring text;
    size_t at = 0;
    while (at < rich.size()) {
        const wchar_t c = rich[at];
        if (c == L'<') {
            const size_t end = rich.find(L'>', at);
            const std::wstring tag = rich.substr(at + 1, (end == std::wstring::npos ? rich.size() : end) - at - 1);
            const bool closing = !tag.empty() && tag[0] == L'/';
            const std::wstring name = tag.substr(closing ? 1 : 0, tag.find_first_of(L" />", closing ? 1 : 0));
            if ((name == L"p" && closing) || name == L"br")
                text += L'\n';
            const size_t attribute = tag.find(L"style=");
            if (style.empty() && attribute != std::wstring::npos && attribute + 7 <= tag.size()) {
                const wchar_t quote = tag[attribute + 6];
                const size_t close = tag.find(quote, attribute + 7);
                if (close != std::wstring::npos)
                    style = tag.substr(attribute + 7, close - attribute - 7);
            }
            at = end == std::wstring::npos ? rich.size() : end + 1;
            continue;
        }
        if (c == L'&') {
            const size_t end = rich.find(L';', at);
            if (end != std::wstring::npos && end - at <= 10) {
                const std::wstring entity = rich.substr(at + 1, end - at - 1);
                wchar_t decoded = 0;
                if (entity == L"amp")
                    decoded = L'&';
                else if (entity == L"lt")
                    decoded = L'<';
                else if (entity == L"gt")
                    decoded = L'>';
                else if (entity == L"quot")
                    decoded = L'"';
                else if (entity == L"apos")
                    decoded = L'\'';
                else if (entity.size() > 1 && entity[0] == L'#')
                    decoded = static_cast<wchar_t>(entity[1] == L'x' || entity[1] == L'X'
                                                       ? std::wcstoul(entity.c_str() + 2, nullptr, 16)
                                                       : std::wcstoul(entity.c_str() + 1, nullptr, 10));
                if (decoded != 0) {
                    text += decoded;
                    at = end + 1;
                    continue;
                }
            }
        }
        text += c;
        ++at;
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

// The rich text of a FreeText (a text string or a stream); empty when it
// has none.
std::wstring LookRichContents(const CDPKDict& dict)
{
    CDPKValue value;
    dict.Get(value, DPKNames::RC);
    std::unique_ptr<wchar_t[]> wide;
    if (const CDPKString* s = value.GetString(); s != nullptr) {
        wide = DPKTextToWide(s->GetBytes(), s->GetLength());
    } else if (value.IsStream()) {
        std::vector<uint8_t> bytes;
        constexpr int64_t kLookRichLimit = 1 << 20;
        if (DPKReadStreamData(value, kLookRichLimit, bytes) && !bytes.empty())
            wide = DPKTextToWide(bytes.data(), static_cast<int>(bytes.size()));
    }
    return wide != nullptr ? std::wstring(wide.get()) : std::wstring();
}

// FreeText's LE: one name (the callout's end at the pointed place), or an
// array whose first name counts.
int LookFreeTextEnding(const CDPKDict& dict)
{
    CDPKValue value;
    dict.Get(value, DPKNames::LE);
    if (const CDPKArray* array = value.GetArray(); array != nullptr && array->GetCount() > 0)
        array->GetAt(value, 0);
    const int style = value.IsName() ? DPKLineEndingOfName(value.GetName()) : -1;
    return std::max(style, 0);
}

// The callout line of a FreeText, from the pointed place (with its line
// ending) over the knee to the text box, in the border's colour.
void LookCallout(IDPKAnnotAppearance& b, IDPKFreeTextAnnotation& note, const CDPKDict& dict, const LookColor& color,
                 double width)
{
    const double* points = nullptr;
    const int count = note.GetCalloutLine(&points);
    if (points == nullptr || count < 2 || color.n == 0)
        return;
    LookPaint paint;
    paint.stroke = color;
    paint.width = width > 0 ? width : 1;
    paint.Apply(b);
    b.MoveTo(points[0], points[1]);
    for (int i = 1; i < count; ++i)
        b.LineTo(points[2 * i], points[2 * i + 1]);
    b.Stroke();
    LookPathEndings(b, paint, points, count, LookFreeTextEnding(dict), kDPKLineEndingNone);
}

bool LookFreeText(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    auto* note = static_cast<IDPKFreeTextAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfaceFreeText));
    const CDPKDict* dict = annotation.Dictionary().GetDict();
    if (note == nullptr || dict == nullptr)
        return false;
    LookTextStyle style = LookParseDA(note->GetDefaultAppearance());
    // The border and callout keep the DA's colour; rich text may colour
    // the text itself.
    const LookColor lineColor = style.color;
    const DPKRect outer = annotation.GetRect(nullptr);
    // The text box: the rectangle less its differences (RD), which leave
    // room for a callout line.
    DPKRect differences;
    note->GetRectDifferences(&differences);
    DPKRect r{outer.left + differences.left, outer.top - differences.top, outer.right - differences.right,
              outer.bottom + differences.bottom};
    if (!(r.right > r.left) || !(r.top > r.bottom))
        r = outer;
    const double* components = nullptr;
    const LookColor background = LookColorFrom(components, annotation.GetColor(&components));
    const double width = std::max(0.0, annotation.GetBorderWidth());
    b.SaveState();
    if (background.n > 0) {
        b.SetFillColor(background.c, background.n);
        b.AddRect(&r);
        b.Fill(true);
    }
    if (width > 0) {
        // The border in the text's colour, inside the rectangle.
        const DPKRect inner{r.left + width / 2, r.top - width / 2, r.right - width / 2, r.bottom + width / 2};
        b.SetLineWidth(width);
        b.SetStrokeColor(lineColor.c, lineColor.n);
        b.AddRect(&inner);
        b.Stroke();
    }
    LookCallout(b, *note, *dict, lineColor, width);
    const double pad = width + 1;
    const DPKRect box{r.left + pad, r.top - pad, r.right - pad, r.bottom + pad};
    b.AddRect(&box);
    b.Clip(true);
    b.EndPath();
    // Rich text, when there is some, is the text shown, in its first style
    // over the default style (DS) over the DA.
    std::wstring richStyle;
    const std::wstring rich = LookRichTextPlain(LookRichContents(*dict), richStyle);
    CDPKValue ds;
    LookGetByText(*dict, "DS", ds);
    if (const CDPKString* text = ds.GetString(); text != nullptr) {
        if (std::unique_ptr<wchar_t[]> wide = DPKTextToWide(text->GetBytes(), text->GetLength()); wide != nullptr)
            LookApplyRichStyle(wide.get(), style);
    }
    LookApplyRichStyle(richStyle, style);
    LookTextLines(b, rich.empty() ? annotation.GetContents() : rich.c_str(), style, box, true, note->GetQuadding());
    b.RestoreState();
    return true;
}

// The note icon: a sheet in the annotation's colour (yellow without one)
// with a black outline and four lines of writing, at most icon size in the
// rectangle's top left corner.
bool LookNote(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    DPKRect r = annotation.GetRect(nullptr);
    DPKDefaultLookBox(annotation, r);
    r.right = std::min(r.right, r.left + kLookNoteIcon);
    r.bottom = std::max(r.bottom, r.top - kLookNoteIcon);
    const double w = r.right - r.left;
    const double h = r.top - r.bottom;
    if (!(w > 2) || !(h > 2))
        return false;
    const double* components = nullptr;
    LookColor color = LookColorFrom(components, annotation.GetColor(&components));
    if (color.n == 0)
        color = LookColorFrom(std::vector<double>{1, 1, 0}.data(), 3);
    const double black = 0;
    const DPKRect sheet{r.left + w * 0.1, r.top - h * 0.1, r.right - w * 0.1, r.bottom + h * 0.1};
    b.SetFillColor(color.c, color.n);
    b.SetStrokeColor(&black, 1);
    b.SetLineWidth(std::max(std::min(w, h) / 20, 0.5));
    b.AddRect(&sheet);
    b.FillStroke(true);
    for (int i = 1; i <= 4; ++i) {
        const double y = sheet.top - (sheet.top - sheet.bottom) * i / 5;
        b.MoveTo(sheet.left + w * 0.15, y);
        b.LineTo(sheet.right - w * 0.15, y);
    }
    b.Stroke();
    return true;
}

// The MK background and border of a widget, when it has them.
void LookWidgetFrame(const CDPKAnnotation& annotation, IDPKAnnotAppearance& b, const DPKRect& r, double width)
{
    const CDPKDict* dict = annotation.Dictionary().GetDict();
    CDPKValue mk;
    if (dict != nullptr)
        LookGetByText(*dict, "MK", mk);
    const CDPKDict* look = mk.GetDict();
    if (look == nullptr)
        return;
    const LookColor background = LookColorOfArray(*look, "BG");
    const LookColor border = LookColorOfArray(*look, "BC");
    if (background.n > 0) {
        b.SetFillColor(background.c, background.n);
        b.AddRect(&r);
        b.Fill(true);
    }
    if (border.n > 0 && width > 0) {
        const DPKRect inner{r.left + width / 2, r.top - width / 2, r.right - width / 2, r.bottom + width / 2};
        b.SetStrokeColor(border.c, border.n);
        b.SetLineWidth(width);
        b.AddRect(&inner);
        b.Stroke();
    }
}

// A field's alignment (Q, inherited, else the form's): 0 left, 1 centred,
// 2 right.
int LookFieldQuadding(CDPKAnnotation& annotation)
{
    CDPKValue q;
    if (!LookInherited(annotation.Dictionary(), DPKNames::Q, q)) {
        CDPKValue form;
        LookAcroForm(annotation, form);
        if (const CDPKDict* dict = form.GetDict(); dict != nullptr)
            dict->Get(q, DPKNames::Q);
    }
    return q.IsInteger() ? std::clamp(q.GetInteger(), 0, 2) : 0;
}

// The text style of a field's DA; size 0 fits one line to the field.
LookTextStyle LookFieldStyle(CDPKAnnotation& annotation, double height)
{
    const std::unique_ptr<wchar_t[]> da = LookFieldDA(annotation);
    LookTextStyle style = LookParseDA(da.get());
    if (!(style.size > 0))
        style.size = std::clamp((height - 4) / kLookLeading, 1.0, 12.0);
    return style;
}

// The text inside a field's rectangle less a padding of 2, clipped there:
// a single line sits in the middle of the field.
void LookFieldText(IDPKAnnotAppearance& b, const DPKRect& r, const wchar_t* text, const LookTextStyle& style,
                   bool multiline, int quadding)
{
    const double pad = 2;
    const double height = r.top - r.bottom;
    DPKRect box{r.left + pad, r.top - pad, r.right - pad, r.bottom + pad};
    b.AddRect(&box);
    b.Clip(true);
    b.EndPath();
    if (!multiline)
        box.top = r.bottom + (height - style.size * 0.72) / 2 + style.size * 0.9;
    LookTextLines(b, text, style, box, multiline, quadding);
}

// A comb field: character i centred in the i-th of cells cells across the
// field.
void LookCombText(IDPKAnnotAppearance& b, const DPKRect& r, const wchar_t* text, const LookTextStyle& style,
                  int cells)
{
    const int size = std::clamp(static_cast<int>(std::lround(style.size)), 1, 1000);
    const double cell = (r.right - r.left) / cells;
    const double baseline = r.bottom + (r.top - r.bottom - size * 0.72) / 2;
    b.BeginText();
    b.SetFont(LookWantsChinese(text), size);
    if (style.color.n > 0)
        b.SetFillColor(style.color.c, style.color.n);
    for (int i = 0; i < cells && text[i] != 0; ++i) {
        const wchar_t glyph[2] = {text[i], 0};
        const double x = r.left + cell * i + (cell - LookTextWidth(glyph, size)) / 2;
        b.ShowTextAt(glyph, x, baseline);
    }
    b.EndText();
}

// A field's value (V, inherited) as text; null when it has none.
std::unique_ptr<wchar_t[]> LookFieldValueText(const CDPKAnnotation& annotation)
{
    CDPKValue holder = annotation.Dictionary();
    std::unique_ptr<wchar_t[]> value;
    for (int depth = 0; depth < kLookFieldDepth && value == nullptr && holder.GetDict() != nullptr; ++depth) {
        value = DPKReadTextEntry(*holder.GetDict(), DPKNames::V);
        CDPKValue parent;
        holder.GetDict()->Get(parent, DPKNames::Parent);
        holder = parent;
    }
    return value;
}

bool LookTextField(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const DPKRect r = annotation.GetRect(nullptr);
    const double width = std::max(0.0, annotation.GetBorderWidth());
    b.SaveState();
    LookWidgetFrame(annotation, b, r, width);
    const int flags = LookFieldFlags(annotation);
    const std::unique_ptr<wchar_t[]> value = LookFieldValueText(annotation);
    if (value != nullptr && (flags & kLookFlagPassword) == 0) {
        const LookTextStyle style = LookFieldStyle(annotation, r.top - r.bottom);
        CDPKValue maxLength;
        LookInherited(annotation.Dictionary(), "MaxLen", maxLength, true);
        const int cells = maxLength.IsInteger() ? maxLength.GetInteger() : 0;
        const int plainFlags = kLookFlagMultiline | kLookFlagPassword | kLookFlagFileSelect;
        if ((flags & kLookFlagComb) != 0 && (flags & plainFlags) == 0 && cells > 0 && cells <= 4096)
            LookCombText(b, r, value.get(), style, cells);
        else
            LookFieldText(b, r, value.get(), style, (flags & kLookFlagMultiline) != 0, LookFieldQuadding(annotation));
    }
    b.RestoreState();
    return true;
}

// One option of a choice field: the text shown and the value it stands
// for (the same text unless Opt pairs them).
struct LookOption {
    std::wstring shown;
    std::wstring value;
};

std::wstring LookStringText(const CDPKValue& value)
{
    const CDPKString* s = value.GetString();
    std::unique_ptr<wchar_t[]> wide = s != nullptr ? DPKTextToWide(s->GetBytes(), s->GetLength()) : nullptr;
    return wide != nullptr ? std::wstring(wide.get()) : std::wstring();
}

std::vector<LookOption> LookChoiceOptions(const CDPKAnnotation& annotation)
{
    std::vector<LookOption> options;
    CDPKValue opt;
    LookInherited(annotation.Dictionary(), "Opt", opt, true);
    const CDPKArray* array = opt.GetArray();
    for (int i = 0; array != nullptr && i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (const CDPKArray* pair = element.GetArray(); pair != nullptr && pair->GetCount() >= 2) {
            CDPKValue exported;
            CDPKValue shown;
            pair->GetAt(exported, 0);
            pair->GetAt(shown, 1);
            options.push_back({LookStringText(shown), LookStringText(exported)});
        } else {
            const std::wstring text = LookStringText(element);
            options.push_back({text, text});
        }
    }
    return options;
}

// The selected values of a choice field: V as one text or an array of them.
std::vector<std::wstring> LookChoiceValues(const CDPKAnnotation& annotation)
{
    std::vector<std::wstring> values;
    CDPKValue v;
    LookInherited(annotation.Dictionary(), DPKNames::V, v);
    if (const CDPKArray* array = v.GetArray(); array != nullptr) {
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue element;
            array->GetAt(element, i);
            values.push_back(LookStringText(element));
        }
    } else if (v.GetString() != nullptr) {
        values.push_back(LookStringText(v));
    }
    return values;
}

// A list box: the options from the top index (TI) down, one a line, the
// selected ones (in V, or by index in I) on the selection colour.
void LookListBox(CDPKAnnotation& annotation, IDPKAnnotAppearance& b, const DPKRect& r,
                 const std::vector<LookOption>& options, const std::vector<std::wstring>& values)
{
    LookTextStyle style = LookFieldStyle(annotation, r.top - r.bottom);
    if (LookParseDA(LookFieldDA(annotation).get()).size <= 0)
        style.size = 12;
    CDPKValue top;
    LookInherited(annotation.Dictionary(), "TI", top, true);
    CDPKValue indices;
    LookInherited(annotation.Dictionary(), DPKNames::I, indices);
    const CDPKArray* chosen = indices.GetArray();
    const auto selected = [&](size_t i) {
        for (int k = 0; chosen != nullptr && k < chosen->GetCount(); ++k) {
            CDPKValue index;
            chosen->GetAt(index, k);
            if (index.IsInteger() && index.GetInteger() == static_cast<int>(i))
                return true;
        }
        return std::find(values.begin(), values.end(), options[i].value) != values.end();
    };
    const int size = std::clamp(static_cast<int>(std::lround(style.size)), 1, 1000);
    const double line = size * kLookLeading;
    const double pad = 2;
    const DPKRect box{r.left + pad, r.top - pad, r.right - pad, r.bottom + pad};
    b.AddRect(&box);
    b.Clip(true);
    b.EndPath();
    const size_t first = top.IsInteger() ? static_cast<size_t>(std::max(top.GetInteger(), 0)) : 0;
    double rowTop = box.top;
    for (size_t i = first; i < options.size() && rowTop > box.bottom; ++i, rowTop -= line) {
        LookTextStyle rowStyle = style;
        if (selected(i)) {
            const DPKRect row{r.left, rowTop, r.right, rowTop - line};
            b.SetFillColor(&kLookSelection, 1);
            b.AddRect(&row);
            b.Fill(true);
            rowStyle.color = LookColorFrom(&kLookSelectedText, 1);
        }
        const DPKRect text{box.left, rowTop, box.right, rowTop - line};
        LookTextLines(b, options[i].shown.c_str(), rowStyle, text, false);
    }
}

// A choice field: a combo box shows its value (the option's own text where
// an option stands for it) as a one-line text field does; a list box its
// options.
bool LookChoiceField(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const DPKRect r = annotation.GetRect(nullptr);
    const double width = std::max(0.0, annotation.GetBorderWidth());
    b.SaveState();
    LookWidgetFrame(annotation, b, r, width);
    const std::vector<LookOption> options = LookChoiceOptions(annotation);
    const std::vector<std::wstring> values = LookChoiceValues(annotation);
    if ((LookFieldFlags(annotation) & kLookFlagCombo) != 0) {
        if (!values.empty()) {
            std::wstring shown = values.front();
            for (const LookOption& option : options) {
                if (option.value == shown) {
                    shown = option.shown;
                    break;
                }
            }
            LookFieldText(b, r, shown.c_str(), LookFieldStyle(annotation, r.top - r.bottom), false,
                          LookFieldQuadding(annotation));
        }
    } else {
        LookListBox(annotation, b, r, options, values);
    }
    b.RestoreState();
    return true;
}

// A push button: its MK background and border, and its caption (MK CA)
// centred in the DA's style.
bool LookPushButton(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const DPKRect r = annotation.GetRect(nullptr);
    const double width = std::max(0.0, annotation.GetBorderWidth());
    b.SaveState();
    LookWidgetFrame(annotation, b, r, width);
    CDPKValue mk;
    if (const CDPKDict* dict = annotation.Dictionary().GetDict(); dict != nullptr)
        LookGetByText(*dict, "MK", mk);
    CDPKValue caption;
    if (const CDPKDict* look = mk.GetDict(); look != nullptr)
        LookGetByText(*look, "CA", caption);
    const std::wstring text = LookStringText(caption);
    if (!text.empty())
        LookFieldText(b, r, text.c_str(), LookFieldStyle(annotation, r.top - r.bottom), false, 1);
    b.RestoreState();
    return true;
}

bool LookCheckBox(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const DPKRect r = annotation.GetRect(nullptr);
    const double width = std::max(0.0, annotation.GetBorderWidth());
    LookWidgetFrame(annotation, b, r, width);
    // On is any state but Off: AS, else the field's value.
    CDPKValue state;
    if (const CDPKDict* dict = annotation.Dictionary().GetDict(); dict != nullptr)
        dict->Get(state, DPKNames::AS);
    if (!state.IsName())
        LookInherited(annotation.Dictionary(), DPKNames::V, state);
    if (!state.IsName() || std::strcmp(state.GetName(), "Off") == 0)
        return true;
    const std::unique_ptr<wchar_t[]> da = LookFieldDA(annotation);
    const LookTextStyle style = LookParseDA(da.get());
    const double w = r.right - r.left;
    const double h = r.top - r.bottom;
    b.SetFillColor(style.color.c, style.color.n);
    b.SetStrokeColor(style.color.c, style.color.n);
    if ((LookFieldFlags(annotation) & kLookFlagRadio) != 0) {
        LookEllipse(b, r.left + w / 2, r.bottom + h / 2, w / 4, h / 4);
        b.Fill(true);
        return true;
    }
    // ZapfDingbats' check mark (or the caption's character) at the size of
    // the box's shorter side, its ink centred across and its baseline a
    // fifth of that size above the foot of the box's middle square.
    std::wstring mark = L"3";
    if (const CDPKDict* dict = annotation.Dictionary().GetDict(); dict != nullptr) {
        CDPKValue mk;
        LookGetByText(*dict, "MK", mk);
        if (const CDPKDict* m = mk.GetDict(); m != nullptr) {
            CDPKValue caption;
            LookGetByText(*m, "CA", caption);
            const std::wstring text = LookStringText(caption);
            if (text.size() == 1 && static_cast<uint32_t>(text[0]) > 0x20 && static_cast<uint32_t>(text[0]) < 0x7F)
                mark = text;
        }
    }
    const double size = std::min(w, h);
    if (!(size > 0))
        return true;
    uint16_t advance = 0;
    CDPKFontTables* tables = CDPKFontTables::Get();
    const CDPKStdFontWidthTable* widths = tables != nullptr ? tables->GetStdFontWidths(kLookDingbatsWidths) : nullptr;
    const char* const* names = DPKGetBuiltinEncoding(DPKBuiltinEncoding::ZapfDingbats);
    if (widths == nullptr || names == nullptr || names[static_cast<uint8_t>(mark[0])] == nullptr ||
        !DPKStdFontWidthLookup(widths, names[static_cast<uint8_t>(mark[0])], &advance))
        advance = 760;
    b.BeginText();
    b.SetDingbatsFont(size);
    b.ShowTextAt(mark.c_str(), r.left + (w - advance * size / 1000) / 2, r.bottom + (h - size) / 2 + size / 5);
    b.EndText();
    return true;
}

// A widget gets a look when it has no appearance to show, and a text
// field also when the form asks for its appearance to be made again.
bool LookWidget(CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const char* type = LookFieldType(annotation);
    if (std::strcmp(type, DPKNames::Tx) == 0)
        return LookTextField(annotation, b);
    if (std::strcmp(type, DPKNames::Ch) == 0)
        return LookChoiceField(annotation, b);
    if (std::strcmp(type, DPKNames::Btn) == 0 && (LookFieldFlags(annotation) & kLookFlagPushButton) != 0)
        return LookPushButton(annotation, b);
    if (std::strcmp(type, DPKNames::Btn) == 0)
        return LookCheckBox(annotation, b);
    return false;
}

// The markup's constant opacity (CA), when it is below one.
void LookOpacity(const CDPKAnnotation& annotation, IDPKAnnotAppearance& b)
{
    const CDPKDict* dict = annotation.Dictionary().GetDict();
    const double alpha = dict != nullptr ? LookNumber(*dict, DPKNames::CA, 1) : 1;
    if (alpha < 1)
        b.SetOpacity(alpha);
}

} // namespace

bool DPKMayHaveDefaultLook(CDPKAnnotation& annotation)
{
    switch (annotation.GetKind()) {
    case kDPKAnnotSquare:
    case kDPKAnnotCircle:
    case kDPKAnnotLine:
    case kDPKAnnotPolygon:
    case kDPKAnnotPolyLine:
    case kDPKAnnotInk:
    case kDPKAnnotHighlight:
    case kDPKAnnotUnderline:
    case kDPKAnnotStrikeOut:
    case kDPKAnnotSquiggly:
    case kDPKAnnotFreeText:
    case kDPKAnnotText:
        return true;
    default:
        return LookIsWidget(annotation);
    }
}

bool DPKDefaultLookBox(CDPKAnnotation& annotation, DPKRect& box)
{
    const DPKRect r = annotation.GetRect(nullptr);
    if (r.right - r.left > 0 && r.top - r.bottom > 0)
        return false;
    if (annotation.GetKind() == kDPKAnnotLine) {
        auto* line = static_cast<IDPKLineAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfaceLine));
        const double* points = line != nullptr ? line->GetLine() : nullptr;
        if (points == nullptr)
            return false;
        // Room for half the width and for the endings, which reach as far
        // as their size from the ends.
        const double width = std::max(0.0, annotation.GetBorderWidth());
        const double pad = width / 2 + 3 + 3 * width;
        box = DPKRect{std::min(points[0], points[2]) - pad, std::max(points[1], points[3]) + pad,
                      std::max(points[0], points[2]) + pad, std::min(points[1], points[3]) - pad};
        return std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top) &&
               std::isfinite(box.bottom);
    }
    if (annotation.GetKind() == kDPKAnnotText && !LookIsWidget(annotation)) {
        // The icon hangs from the rectangle's top-left corner at its own size.
        box = DPKRect{r.left, r.top, r.left + kLookNoteIcon, r.top - kLookNoteIcon};
        return true;
    }
    return false;
}

bool DPKDefaultLookReplacesAppearance(CDPKAnnotation& annotation)
{
    if (!LookIsWidget(annotation))
        return false;
    const char* type = LookFieldType(annotation);
    return (std::strcmp(type, DPKNames::Tx) == 0 || std::strcmp(type, DPKNames::Ch) == 0) &&
           LookNeedAppearances(annotation);
}

bool DPKBuildDefaultLook(CDPKAnnotation& annotation, IDPKAnnotAppearance& builder)
{
    if (LookIsWidget(annotation))
        return LookWidget(annotation, builder);
    if (annotation.IsMarkup())
        LookOpacity(annotation, builder);
    switch (annotation.GetKind()) {
    case kDPKAnnotSquare:
    case kDPKAnnotCircle:
        return LookSquareCircle(annotation, builder);
    case kDPKAnnotLine:
        return LookLine(annotation, builder);
    case kDPKAnnotPolygon:
    case kDPKAnnotPolyLine:
        return LookPolygon(annotation, builder);
    case kDPKAnnotInk:
        return LookInk(annotation, builder);
    case kDPKAnnotHighlight:
    case kDPKAnnotUnderline:
    case kDPKAnnotStrikeOut:
    case kDPKAnnotSquiggly:
        return LookTextMarkup(annotation, builder);
    case kDPKAnnotFreeText:
        return LookFreeText(annotation, builder);
    case kDPKAnnotText:
        return LookNote(annotation, builder);
    default:
        return false;
    }
}
