#include "Classes/BookManager/HandleImage.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Transform.h"

#include <string>

namespace {

// The single-precision value the turns are computed with: a quarter turn is
// not exactly one, and the pixels land where that rounding puts them.
constexpr double kPi = static_cast<double>(3.1415927f);

struct CStylePlan {
    pf::CAffineTransform transform; // applied to a point as listed
    bool swapsSides = false;
};

// The transform of each style over a w x h bitmap, in the order a point
// meets its steps.
bool PlanFor(int style, double w, double h, CStylePlan& plan)
{
    using namespace pf;
    const CAffineTransform id = IdentityTransform();
    switch (style) {
    case HandleImage::kUp:
        plan = {id, false};
        return true;
    case HandleImage::kDown:
        plan = {Concat(MakeRotation(kPi), MakeTranslation(w, h)), false};
        return true;
    case HandleImage::kLeft:
        plan = {Concat(MakeRotation(3 * kPi / 2), MakeTranslation(0, w)), true};
        return true;
    case HandleImage::kRight:
        plan = {Concat(MakeRotation(kPi / 2), MakeTranslation(h, 0)), true};
        return true;
    case HandleImage::kUpMirrored:
        plan = {Concat(MakeScale(-1, 1), MakeTranslation(w, 0)), false};
        return true;
    case HandleImage::kDownMirrored:
        plan = {Concat(MakeScale(1, -1), MakeTranslation(0, h)), false};
        return true;
    case HandleImage::kLeftMirrored:
        plan = {Concat(Concat(MakeRotation(3 * kPi / 2), MakeScale(-1, 1)), MakeTranslation(h, w)), true};
        return true;
    case HandleImage::kRightMirrored:
        plan = {Concat(MakeRotation(kPi / 2), MakeScale(-1, 1)), true};
        return true;
    default:
        return false;
    }
}

} // namespace

pf::CImage HandleImage::rotateImage(const pf::CImage& image, int style)
{
    using namespace pf;
    CStylePlan plan;
    const double w = image ? image.PixelWidth() : 0;
    const double h = image ? image.PixelHeight() : 0;
    if (!PlanFor(style, w, h, plan)) {
        Log(ELogLevel::kError, "HandleImage: invalid image orientation " + std::to_string(style));
        return CImage();
    }
    if (!image) {
        return CImage();
    }
    const CSize canvas = plan.swapsSides ? MakeSize(h, w) : MakeSize(w, h);
    if (!BeginImageContext(canvas, false, 1)) {
        return CImage();
    }
    CGraphicsContext* context = CurrentContext();
    // The image context runs y downwards; the bitmap is drawn the drawing
    // library's way, first row at the largest y. The quarter turns mirror
    // the x axis instead, which together with their turn stands them up.
    if (plan.swapsSides) {
        context->ScaleCTM(-1, 1);
        context->TranslateCTM(-h, 0);
    } else {
        context->ScaleCTM(1, -1);
        context->TranslateCTM(0, -h);
    }
    context->ConcatCTM(plan.transform);
    // Whole pixels in, whole pixels out: no filtering blurs the edges that
    // the rounded quarter turn leaves a millionth of a pixel off.
    context->SetInterpolationQuality(EInterpolation::kNone);
    context->DrawImage(MakeRect(0, 0, w, h), image);
    CImage result = ImageFromCurrentImageContext();
    EndImageContext();
    return result;
}
