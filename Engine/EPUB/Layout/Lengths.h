// Lengths of the computed style to device pixels at the book's dpi, font
// sizes with the reader's zoom and the book's maximum, and the boxes of
// images and inline SVG pictures in the space available.
//
// An inch is dpi x font scale pixels: the reader's zoom enlarges absolute
// lengths as it enlarges text.
#pragma once

#include <functional>

#include "Engine/EPUB/Layout/LayoutSettings.h"
#include "Engine/EPUB/Style/Style.h"

struct EPKImageRef;
struct EPKSvgPicture;

class CEPKLengths {
public:
    // Asks the host for an image's pixel size (decoded once per image and
    // cached by the book); false when it cannot be read.
    using ImageSizeQuery = std::function<bool(const EPKImageRef& image, int& width, int& height)>;

    explicit CEPKLengths(const __EKLAYOUTPARAM& param) : m_param(param) {}

    const __EKLAYOUTPARAM& GetLayoutParams() const { return m_param; }

    double LengthToPx(const EPKLength& length, double reference, const CEPKStyle* style) const;
    // False for em, ex and percent; units the engine does not know give 0.
    bool AbsoluteLengthToPx(const EPKLength& length, double& px) const;
    static bool RelativeFactor(const EPKLength& length, double& factor);
    double FontSizePx(const CEPKStyle* style) const;
    double PointsToPx(double pt) const { return pt / 72.0 * m_param.dpi; }
    double PxToMillimetres(double px) const { return px * 25.4 / m_param.dpi; }
    // The default font size in px with the reader's zoom.
    double DefaultFontSizePx() const;

    bool ImageIntrinsicSize(const EPKImageRef* image, const CEPKStyle* style, int& width, int& height,
                            bool& keepRatio, double availableWidth, double availableHeight) const;
    void ImageBoxSize(const EPKImageRef* image, const CEPKStyle* style, int& width, int& height,
                      double availableWidth, double availableHeight) const;
    void SvgBoxSize(const EPKSvgPicture& svg, int& width, int& height, double availableWidth,
                    double availableHeight, const CEPKStyle* style) const;

    void SetImageSizeQuery(ImageSizeQuery query) { m_imageSize = std::move(query); }
    // Called before an image is sized (the host registers it with the chapter).
    void SetImageRegistration(std::function<void(const EPKImageRef&)> reg) { m_register = std::move(reg); }

private:
    double Inch() const { return m_param.dpi * m_param.fontScale; }
    void FitBox(int& width, int& height, bool keepRatio, double availableWidth, double availableHeight) const;

    const __EKLAYOUTPARAM& m_param;
    ImageSizeQuery m_imageSize;
    std::function<void(const EPKImageRef&)> m_register;
};

// Holds a resolved length within bound in either direction, so that a
// hostile "margin-top: 1e9px" or "height: 1e7em" cannot push the flow across
// an unbounded number of pages. NaN becomes 0.
double ClampLength(double px, double bound);
