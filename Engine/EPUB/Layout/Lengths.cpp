/*
 * Turns computed style lengths into pixels and derives from them the boxes of images and inline
 * SVG pictures. Em lengths go through FontSizePx, which resolves its own relative sizes against
 * the book's default and does not call LengthToPx, so the two cannot recurse. An image takes its
 * sides from the style, fills in missing ones from its own pixels, and is then shrunk by FitBox
 * into the space available. A picture whose size cannot be found comes out as 1 by 1.
 */
#include "Engine/EPUB/Layout/Lengths.h"

#include <algorithm>
#include <cmath>

#include "Engine/EPUB/Style/ContentRecords.h"

namespace {

constexpr double kLengthsTolerance = 0.0001;

// Sizes go through int; hold them where int arithmetic cannot overflow.
constexpr double kMaxImageSide = 1 << 20;

// Truncates, so a side below one pixel becomes 0. The negated test sends NaN to 0 as well, since
// casting NaN to int is undefined.
int ToInt(double value)
{
    if (!(value > 0)) return 0;
    return static_cast<int>(std::min(value, kMaxImageSide));
}

} // namespace

double ClampLength(double px, double bound)
{
    if (std::isnan(px)) return 0;
    // std::clamp needs a lower bound that is not above the upper one, hence the absolute value:
    // 150 with bound -100 gives 100.
    bound = std::fabs(bound);
    return std::clamp(px, -bound, bound);
}

double CEPKLengths::DefaultFontSizePx() const
{
    // 10 points at 96 dpi and zoom 1.5 give 20 px.
    return m_param.defaultFontSize * m_param.fontScale / 72.0 * m_param.dpi;
}

double CEPKLengths::LengthToPx(const EPKLength& length, double reference, const CEPKStyle* style) const
{
    switch (length.Unit) {
    case EPKUnit::kEm:
    // An ex counts as a full em.
    case EPKUnit::kEx: return length.Value * FontSizePx(style);
    case EPKUnit::kPercent: return length.Value * reference / 100.0;
    default: {
        double px = 0;
        AbsoluteLengthToPx(length, px);
        return px;
    }
    }
}

bool CEPKLengths::AbsoluteLengthToPx(const EPKLength& length, double& px) const
{
    double v = length.Value;
    switch (length.Unit) {
    case EPKUnit::kNumber:
    // Pixels follow the zoom but not the dpi: at 96 dpi and zoom 1.5, 10 px become 15 while one
    // inch becomes 144.
    case EPKUnit::kPx: px = v * m_param.fontScale; return true;
    case EPKUnit::kPt: px = v / 72.0 * Inch(); return true;
    case EPKUnit::kIn: px = v * Inch(); return true;
    case EPKUnit::kCm: px = v / 2.54 * Inch(); return true;
    case EPKUnit::kMm: px = v / 25.4 * Inch(); return true;
    case EPKUnit::kPc: px = v * 12.0 / 72.0 * Inch(); return true;
    case EPKUnit::kBaseMultiple: px = v * DefaultFontSizePx(); return true;
    case EPKUnit::kEm:
    case EPKUnit::kEx:
    // px stays untouched here, so a caller must test the result before using it.
    case EPKUnit::kPercent: return false;
    default: px = 0; return true;
    }
}

bool CEPKLengths::RelativeFactor(const EPKLength& length, double& factor)
{
    switch (length.Unit) {
    case EPKUnit::kPercent: factor = length.Value / 100.0; return true;
    case EPKUnit::kEm:
    case EPKUnit::kEx: factor = length.Value; return true;
    default: return false;
    }
}

double CEPKLengths::FontSizePx(const CEPKStyle* style) const
{
    double fallback = DefaultFontSizePx();
    if (!style || !style->Font) return fallback;
    const EPKLength& size = style->Font->Size;
    double px;
    switch (size.Unit) {
    // Relative sizes were folded into the computed value by inheritance; what
    // remains applies to the book's default.
    case EPKUnit::kPercent: px = fallback * size.Value / 100.0; break;
    case EPKUnit::kEm:
    case EPKUnit::kEx: px = fallback * size.Value; break;
    default: AbsoluteLengthToPx(size, px); break;
    }
    // Zero, negative and NaN sizes all fail this comparison and take the default size.
    if (!(px >= kLengthsTolerance)) px = fallback;
    if (m_param.maxFontSize > kLengthsTolerance) {
        // The maximum is zoomed too, so zooming still enlarges text that has reached it: 20 points
        // at 96 dpi and zoom 2 allow 53.3 px.
        double limit = m_param.maxFontSize * m_param.fontScale / 72.0 * m_param.dpi;
        if (px > limit) px = limit;
    }
    return px;
}

// True when the style has a box or the image's size was read. A side can still be 0 after a true
// result, which FitBox then handles.
bool CEPKLengths::ImageIntrinsicSize(const EPKImageRef* image, const CEPKStyle* style, int& width, int& height,
                                     bool& keepRatio, double availableWidth, double availableHeight) const
{
    width = 0;
    height = 0;
    bool answer = false;
    if (style && style->Box) {
        double w = LengthToPx(style->Box->Width, availableWidth, style);
        double h = LengthToPx(style->Box->Height, availableHeight, style);
        if (w > 0) width = ToInt(w);
        if (h > 0) height = ToInt(h);
        answer = true;
    }
    keepRatio = false;
    // With both sides set by the style the image is not queried, and its own proportions do not
    // count.
    if (width >= 1 && height >= 1) return answer;
    keepRatio = true;
    int iw = 0, ih = 0;
    if (!image || !m_imageSize || !m_imageSize(*image, iw, ih) || iw <= 0 || ih <= 0) return answer;
    // 64 bits, because the products below can reach 1 << 40. A 400 by 200 image with a styled
    // width of 100 gets the height 200 * 100 / 400 = 50.
    long long sw = ToInt(iw * m_param.fontScale);
    long long sh = ToInt(ih * m_param.fontScale);
    if (sw <= 0 || sh <= 0) return answer;
    if (width > 0)
        height = static_cast<int>(sh * width / sw);
    else if (height > 0)
        width = static_cast<int>(sw * height / sh);
    else {
        width = static_cast<int>(sw);
        height = static_cast<int>(sh);
    }
    return true;
}

void CEPKLengths::FitBox(int& width, int& height, bool keepRatio, double aw, double ah) const
{
    if (width < 1 || height < 1 || aw < 1 || ah < 1) {
        width = 1;
        height = 1;
        return;
    }
    if (width <= aw && height <= ah) return;
    if (keepRatio) {
        double w = width, h = height;
        // Finds the side that limits more. 800 by 600 in a space of 400 by 500 is bound by its
        // width and becomes 400 by 300; in 400 by 200 it is bound by its height and becomes 266 by
        // 200.
        if (h <= ah || (w > aw && aw * h < ah * w)) {
            width = ToInt(aw);
            height = ToInt(aw * h / w);
        } else {
            height = ToInt(ah);
            width = ToInt(ah * w / h);
        }
    } else {
        width = ToInt(std::min<double>(width, aw));
        height = ToInt(std::min<double>(height, ah));
    }
    // Scaling a very flat picture can truncate its short side to 0.
    width = std::max(width, 1);
    height = std::max(height, 1);
}

void CEPKLengths::ImageBoxSize(const EPKImageRef* image, const CEPKStyle* style, int& width, int& height,
                               double availableWidth, double availableHeight) const
{
    // Registration comes first and does not depend on whether the image can be sized.
    if (image && m_register) m_register(*image);
    bool keepRatio = false;
    ImageIntrinsicSize(image, style, width, height, keepRatio, availableWidth, availableHeight);
    FitBox(width, height, keepRatio, availableWidth, availableHeight);
}

void CEPKLengths::SvgBoxSize(const EPKSvgPicture& svg, int& width, int& height, double aw, double ah,
                             const CEPKStyle* style) const
{
    width = ToInt(LengthToPx(svg.width, aw, style));
    height = ToInt(LengthToPx(svg.height, ah, style));
    double vw = aw, vh = ah;
    if (svg.viewport) {
        vw = std::fabs(svg.viewport->viewBox.width);
        vh = std::fabs(svg.viewport->viewBox.height);
    }
    bool keepRatio = false;
    // A missing side follows the view box: width 200 with a view box of 400 by 300 gives height
    // 150. With no viewport the available space supplies the proportions.
    if (width < 1 || height < 1) {
        // A view box of zero size says nothing about proportions.
        if (vw > 0 && vh > 0 && std::isfinite(vw) && std::isfinite(vh)) {
            if (width > 0)
                height = ToInt(width * vh / vw);
            else if (height > 0)
                width = ToInt(height * vw / vh);
            else {
                width = ToInt(vw);
                height = ToInt(vh);
            }
        }
        keepRatio = true;
    }
    FitBox(width, height, keepRatio, aw, ah);
    for (const auto& child : svg.images) {
        if (!child) continue;
        int cw = 0, ch = 0;
        // The sizes are dropped; the call serves to register each inner image, and with no style
        // it also queries the image's size.
        ImageBoxSize(child.get(), nullptr, cw, ch, width, height);
    }
}
