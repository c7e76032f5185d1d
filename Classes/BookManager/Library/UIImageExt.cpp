/*
 * Both functions draw the given image into an off-screen bitmap context and hand back what the
 * context then holds. Cropping needs no clipping step: ScalingAndCroppingRect returns a rectangle
 * that may reach past the target, and the context's edges cut off the rest. A BeginImageContext
 * that succeeds must be matched by EndImageContext, so empty input is turned away before it.
 */
#include "Classes/BookManager/Library/UIImageExt.h"

#include "Platform/Graphics/GraphicsContext.h"

// A 100 x 200 source in a 100 x 100 target gives fx = 1 and fy = 0.5; the larger factor draws it
// at 100 x 200 with y = (100 - 200) * 0.5 = -50, so 50 points are cut at the top and 50 at the
// bottom.
pf::CRect ScalingAndCroppingRect(pf::CSize source, pf::CSize target)
{
    const double w = source.width, h = source.height;
    // The factors divide by the source's sides.
    if (!(w > 0) || !(h > 0))
        return pf::CRect{};
    if (w == target.width && h == target.height)
        return pf::MakeRect(0, 0, w, h);
    const double fx = target.width / w;
    const double fy = target.height / h;
    const double scale = fx > fy ? fx : fy;
    const double drawnWidth = w * scale, drawnHeight = h * scale;
    double x = 0, y = 0;
    if (fx > fy)
        y = (target.height - drawnHeight) * 0.5;
    else if (fx < fy)
        x = (target.width - drawnWidth) * 0.5;
    return pf::MakeRect(x, y, drawnWidth, drawnHeight);
}

pf::CImage imageByScalingAndCroppingForSize(const pf::CImage& image, pf::CSize target)
{
    if (!image)
        return {};
    const pf::CRect drawn = ScalingAndCroppingRect(image.Size(), target);
    // Catches the empty rectangle of a source without area and a target whose sides scale the
    // image to nothing; written as a negated comparison, it also stops NaN.
    if (!(drawn.size.width > 0) || !(drawn.size.height > 0))
        return {};
    if (!pf::BeginImageContext(target, false, 1))
        return {};
    pf::CurrentContext()->DrawImageUpright(drawn, image);
    pf::CImage result = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return result;
}

pf::CImage imageWithTintColor(const pf::CImage& image, const pf::CColor& color)
{
    if (!image)
        return {};
    const pf::CSize size = image.Size();
    if (!pf::BeginImageContext(size, false, 0))
        return {};
    pf::CGraphicsContext& context = *pf::CurrentContext();
    const pf::CRect bounds = pf::MakeRect(0, 0, size.width, size.height);
    context.SetFillColor(color);
    context.FillRect(bounds);
    context.SetAlpha(1.0);
    context.SetBlendMode(pf::EBlendMode::kOverlay);
    context.DrawImageUpright(bounds, image);
    // Destination-in keeps what is already drawn only in proportion to the alpha of this second
    // drawing. Without it the colour would stay as a full rectangle behind the transparent parts.
    context.SetBlendMode(pf::EBlendMode::kDestinationIn);
    context.DrawImageUpright(bounds, image);
    pf::CImage result = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return result;
}
