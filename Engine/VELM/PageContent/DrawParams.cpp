/*
 * Pushes colours, line settings and dashes into a brush and a pen, folding opacity into the alpha
 * byte of the colours. The brush is served first, so a null pen ends the work only after the fill
 * colour is set.
 */
#include "Engine/VELM/PageContent/DrawParams.h"

#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/ColorValue.h"
#include "Engine/Render/Device/IDrawBrush.h"
#include "Engine/Render/Device/IDrawPen.h"

namespace {

constexpr uint32_t kNoFill = 0x00FFFFFF;  // transparent white
constexpr uint32_t kNoStroke = 0xFF000000; // opaque black
constexpr int kSolid = 1;
constexpr int kDashed = 3;

uint32_t WithOpacity(uint32_t argb, float opacity, bool opaque)
{
    if (opaque)
        return argb;
    // Alpha is the top byte: opacity 0.5 on alpha 255 gives 127.5, cut to 127. Products above 255
    // are held there, negative ones and NaN leave 0.
    const float product = opacity * static_cast<float>(argb >> 24);
    uint32_t alpha = 0;
    if (product > 255.0f)
        alpha = 255;
    else if (product > 0.0f)
        alpha = static_cast<uint32_t>(product);
    return (alpha << 24) | (argb & 0x00FFFFFF);
}

void ApplyDashes(IDrawPen* pen, const BracketNumberArray* dash, double scale)
{
    // Clearing the low bit drops an unpaired last length: 5 values give 4, and a single one gives
    // 0 and so a solid line.
    const size_t count = dash != nullptr ? dash->values.size() & ~size_t(1) : 0;
    if (count == 0) {
        pen->SetDashStyle(kSolid);
        return;
    }
    pen->SetDashStyle(kDashed);
    // The record is const, so the lengths are scaled in a copy; if that can't be allocated, the
    // line falls back to solid.
    std::unique_ptr<double[]> scaled(new (std::nothrow) double[count]);
    if (scaled == nullptr) {
        pen->SetDashStyle(kSolid);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        scaled[i] = dash->values[i] * scale;
    pen->SetDashes(scaled.get(), static_cast<int>(count), dash->offset * scale);
}

} // namespace

void ApplyDrawParams(IDrawBrush* brush, IDrawPen* pen, const CColorValue* fillColor, const CColorValue* strokeColor,
                     float opacity, double scale, double lineWidth, int lineJoin, const BracketNumberArray* dash,
                     int lineCap, double miterLimit)
{
    const float difference = opacity - 1.0f;
    const bool opaque = std::fabs(static_cast<double>(difference)) <= 0.0001;
    if (brush != nullptr)
        brush->SetColor(WithOpacity(fillColor != nullptr ? fillColor->GetColorWord() : kNoFill, opacity, opaque));
    if (pen == nullptr)
        return;
    pen->SetColor(WithOpacity(strokeColor != nullptr ? strokeColor->GetColorWord() : kNoStroke, opacity, opaque));
    pen->SetWidth(lineWidth * scale);
    pen->SetLineCap(lineCap);
    pen->SetLineJoin(lineJoin);
    pen->SetMiterLimit(miterLimit);
    ApplyDashes(pen, dash, scale);
}
