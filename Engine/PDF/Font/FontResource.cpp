/*
 * Does the text object's arithmetic: it queues shown strings with their adjustments, places glyphs
 * one at a time and measures the box of the queue. The position is kept already taken through the
 * text matrix, while the line start stays in text space and needs the matrix each time it is used.
 * NextGlyph moves the position as it goes, whereas GetBBox walks a pen of its own. Both take
 * widths and origins from the font's MapCode.
 */
#include "Engine/PDF/Font/FontResource.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/GraphicsState.h"

CWideString DPKFontWideName(const CDPKFont& font)
{
    // The unique_ptr owns the converted array, and reset frees the first one before keeping the
    // second. If neither name converts, the result is an empty string.
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(font.GetLookupName().c_str(), 0));
    if (wide == nullptr || wide[0] == L'\0')
        wide.reset(NarrowToWidePath(font.GetResourceName().c_str(), 0));
    return CWideString(wide != nullptr ? wide.get() : L"");
}

void CDPKFontResource::AdvancePosition(double dx, double dy)
{
    positionX += dx;
    positionY += dy;
}

void CDPKFontResource::AdvanceByAmount(double amount, int vertical)
{
    // The matrix offsets e and f are left out because the position already contains them. With a =
    // 2 and b = 0, a horizontal amount of 5 moves the position 10 along x.
    const DPKMatrix& m = textMatrix;
    if (vertical != 0)
        AdvancePosition(m.c * amount, m.d * amount);
    else
        AdvancePosition(m.a * amount, m.b * amount);
}

void CDPKFontResource::TransformVector(double x, double y, double* outX, double* outY) const
{
    *outX = textMatrix.a * x + textMatrix.c * y;
    *outY = textMatrix.b * x + textMatrix.d * y;
}

void CDPKFontResource::StartLine(double x, double y)
{
    lineX = x;
    lineY = y;
    TransformPoint(x, y, &positionX, &positionY);
    // Tells StartPosition to work the start out again from lineX and lineY, since the position
    // itself moves on with each glyph placed.
    positionSet = 1;
}

CDPKFontResource* CDPKFontResource::FromObject(CDPKResourceObject* object)
{
    // The cast relies on the kind alone, so no unrelated class may report kDPKResourceFontText.
    return object != nullptr && object->GetKind() == kDPKResourceFontText ? static_cast<CDPKFontResource*>(object)
                                                                          : nullptr;
}

void CDPKFontResource::TransformPoint(double x, double y, double* outX, double* outY) const
{
    TransformVector(x, y, outX, outY);
    *outX += textMatrix.e;
    *outY += textMatrix.f;
}

void CDPKFontResource::GetRenderMatrix(double* a, double* b, double* c, double* d, const CDPKGState* state) const
{
    const DPKMatrix& t = textMatrix;
    const DPKMatrix ctm = state != nullptr ? state->ctm : DPKMatrix{};
    *a = t.a * ctm.a + t.b * ctm.c;
    *b = t.a * ctm.b + t.b * ctm.d;
    *c = t.c * ctm.a + t.d * ctm.c;
    *d = t.c * ctm.b + t.d * ctm.d;
}

double CDPKFontResource::GetDeviceFontSize(const CDPKGState* state) const
{
    const DPKMatrix ctm = state != nullptr ? state->ctm : DPKMatrix{};
    const double s = fontSize;
    // Takes the vector (0, s) through both linear parts and measures it, so rotation does not
    // change the result: with an identity CTM, size 12 gives 24 both for c = 0, d = 2 and for c =
    // 2, d = 0.
    const double x = ctm.a * textMatrix.c * s + ctm.c * textMatrix.d * s;
    const double y = ctm.b * textMatrix.c * s + ctm.d * textMatrix.d * s;
    return std::sqrt(x * x + y * y);
}

void CDPKFontResource::CopyFrom(CDPKFontResource* previous)
{
    // StartPosition reads through this link later, so previous must stay alive as long as it is
    // set. A null previous cuts the link and leaves the text state as it is.
    m_previous = previous;
    if (previous == nullptr)
        return;
    textMatrix = previous->textMatrix;
    charSpacing = previous->charSpacing;
    wordSpacing = previous->wordSpacing;
    horizontalScaling = previous->horizontalScaling;
    leading = previous->leading;
    font = previous->font;
    fontSize = previous->fontSize;
    renderMode = previous->renderMode;
    rise = previous->rise;
    lineX = previous->lineX;
    lineY = previous->lineY;
    positionX = previous->positionX;
    positionY = previous->positionY;
    // An adjustment still waiting is carried over for the first string shown here; the strings
    // already queued stay with previous.
    adjustmentPending = previous->adjustmentPending;
    pendingAdjustment = previous->pendingAdjustment;
}

void CDPKFontResource::ShowString(const uint8_t* bytes, int length, CDPKGState* state, double adjustment)
{
    QueueString(bytes, length, state, adjustment, nullptr);
}

void CDPKFontResource::QueueString(const uint8_t* bytes, int length, CDPKGState* state, double adjustment,
                                   CDPKDisplayList* displayList)
{
    DPKShownString shown;
    if (bytes != nullptr && length > 0)
        shown.bytes.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    // A pending adjustment replaces the argument and is not added to it: pending 50 with argument
    // 20 gives 50. Even an empty string uses it up.
    shown.adjustment = adjustmentPending != 0 ? pendingAdjustment : adjustment;
    adjustmentPending = 0;
    pendingAdjustment = 0;
    // A Type 3 string is expanded at once and not queued here, so the cached box need not be
    // dropped.
    if (type3 != 0) {
        Show(state, shown, displayList);
        return;
    }
    m_strings.push_back(std::move(shown));
    m_boxCached = 0;
}

void CDPKFontResource::ShowStringRecorded(const uint8_t* bytes, int length, CDPKGState* state, double adjustment,
                                          CDPKDisplayList* displayList)
{
    QueueString(bytes, length, state, adjustment, displayList);
}

int CDPKFontResource::NextGlyph(const CDPKGState* state, const uint8_t* bytes, int length, int vertical,
                                DPKGlyphRecord* record, CWideString* fontName)
{
    if (font == nullptr)
        return -1;
    uint32_t code = 0;
    uint32_t unicode[CDPKFont::kMaxUnicode] = {};
    int count = 0;
    double w = 0, w1y = 0, vx = 0, vy = 0;
    std::string glyphName;
    uint32_t glyphIndex = 0;
    const int n = font->MapCode(bytes, length, &code, unicode, CDPKFont::kMaxUnicode, &count, &w, &w1y, &vx, &vy,
                                &glyphName, &glyphIndex);
    const double s = fontSize;
    double tx, ty;
    // For horizontal text of size 12 with w = 0.5 and character spacing 1, tx is 7; a word spacing
    // of 2 makes it 9, and a horizontal scaling of 0.5 then halves the sum, spacings included, to
    // 4.5.
    if (vertical == 0) {
        tx = w * s + charSpacing;
        ty = w1y;
    } else {
        ty = w1y * s + charSpacing;
        tx = w;
    }
    // Word spacing belongs to the one-byte code 32; a longer code that begins with byte 32 gets
    // none, because n is then above 1.
    if (n == 1 && bytes != nullptr && bytes[0] == 32) {
        if (vertical == 0)
            tx += wordSpacing;
        else
            ty += wordSpacing;
    }
    tx *= horizontalScaling;

    const DPKMatrix& m = textMatrix;
    const double ox = vx * s;
    const double oy = vy * s;
    // Rise and the glyph origin shift this glyph alone. They are kept out of positionX and
    // positionY, or the shift would add up from glyph to glyph.
    double x = positionX + m.c * rise - (m.a * ox + m.c * oy);
    double y = positionY + m.d * rise - (m.b * ox + m.d * oy);
    if (type3 == 0 && state != nullptr)
        DPKTransformPoint(x, y, x, y, state->ctm);

    if (fontName != nullptr) {
        const CWideString name = DPKFontWideName(*font);
        if (*fontName != name)
            *fontName = name;
    }
    if (record != nullptr) {
        record->code = code;
        // Unused slots are cleared so that a reused record keeps no values of an earlier glyph.
        for (int i = 0; i < 8; ++i)
            record->unicode[i] = i < count ? unicode[i] : 0;
        record->glyphIndex = glyphIndex;
        // The copy is new[] memory, or null when there is none; the pointer held before is
        // overwritten without being freed here.
        record->glyphName = new (std::nothrow) char[glyphName.size() + 1];
        if (record->glyphName != nullptr)
            std::memcpy(record->glyphName, glyphName.c_str(), glyphName.size() + 1);
        record->x = x;
        record->y = y;
        record->advance = vertical == 0 ? w : 0;
    }
    // Moved only after x and y are taken, so the record holds this glyph's origin and not the next
    // one's.
    positionX += m.a * tx + m.c * ty;
    positionY += m.b * tx + m.d * ty;
    return n;
}

void CDPKFontResource::StartPosition(double* x, double* y) const
{
    // The previous object's position is read at the time of the call, so it includes glyphs placed
    // there since CopyFrom, which this object's own copied position does not.
    if (positionSet != 0) {
        TransformPoint(lineX, lineY, x, y);
    } else if (m_previous != nullptr) {
        *x = m_previous->positionX;
        *y = m_previous->positionY;
    } else {
        *x = positionX;
        *y = positionY;
    }
}

void CDPKFontResource::GetBBox(DPKRect* rect, CDPKGState* state)
{
    if (rect == nullptr)
        return;
    // The state is not looked at once a box is cached; queueing another string is what makes it be
    // measured again.
    if (m_boxCached != 0) {
        *rect = m_box;
        return;
    }
    const DPKMatrix& m = textMatrix;
    const double s = fontSize;
    const double tz = horizontalScaling;
    double h = std::fabs(m.d * s);
    // For text turned by a quarter, a and d are both 0 and the height would vanish, so it is taken
    // from c.
    if (m.a == 0 && m.d == 0)
        h = std::fabs(m.c * s * tz);
    DPKRect box{0, 0, 0, 0};
    if (font != nullptr) {
        const int vertical = font->IsVertical();
        const double ascent = std::fabs(font->GetAscent()) * h;
        const double descent = std::fabs(font->GetDescent()) * h;
        double px = 0, py = 0;
        StartPosition(&px, &py);
        bool first = true;
        for (const auto& shown : m_strings) {
            // A positive adjustment moves the pen back: 200 at size 10 gives -2.
            const double v = shown.adjustment * -0.001 * s;
            if (vertical != 0) {
                px += m.c * v;
                py += m.d * v;
            } else {
                px += m.a * v;
                py += m.b * v;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(shown.bytes.data());
            int left = int(shown.bytes.size());
            while (left > 0) {
                uint32_t code = 0;
                double w = 0, w1y = 0, vx = 0, vy = 0;
                // Only the code and metrics are wanted here, so every MapCode must accept null for
                // the other outputs.
                const int n =
                    font->MapCode(bytes, left, &code, nullptr, 0, nullptr, &w, &w1y, &vx, &vy, nullptr, nullptr);
                // Without progress the loop would never end.
                if (n < 1)
                    break;
                double tx = w * s + charSpacing;
                if (n == 1 && bytes[0] == 32)
                    tx += wordSpacing;
                tx *= tz;
                const double ty = w1y * s;
                double ox = px - (m.a * vx * s + m.c * vy * s);
                double oy = py - (m.b * vx * s + m.d * vy * s);
                double ax = m.a * tx + m.c * ty;
                double ay = m.b * tx + m.d * ty;
                if (state != nullptr) {
                    DPKTransformPoint(ox, oy, ox, oy, state->ctm);
                    DPKTransformVector(state->ctm, ax, ay, ax, ay);
                }
                // The glyph's extent: along the advance, and across it by the
                // font's ascent above the baseline and descent below.
                double gl, gt, gr, gb;
                if (vertical != 0) {
                    gl = ox - h / 2;
                    gr = ox + h / 2;
                    gt = oy;
                    gb = oy + ay;
                } else {
                    gl = ox;
                    gr = ox + ax - m.a * charSpacing * tz;
                    gt = oy + ascent;
                    gb = oy - descent;
                }
                // The first glyph fixes left and top and each later one overwrites right and
                // bottom, so the box runs from the first glyph's start to the last one's end.
                if (first) {
                    box.left = gl;
                    box.top = gt;
                    first = false;
                }
                box.right = gr;
                box.bottom = gb;
                px += m.a * tx + m.c * ty;
                py += m.b * tx + m.d * ty;
                bytes += n;
                left -= n;
            }
        }
    }
    // Keeps top at or above bottom with y up; left and right are not put in order.
    if (box.top < box.bottom) {
        const double t = box.top;
        box.top = box.bottom;
        box.bottom = t;
    }
    // Without a font or any glyph, the zero box is cached as well.
    m_box = box;
    m_boxCached = 1;
    *rect = box;
}
