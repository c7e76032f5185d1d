// A view showing one image, placed by its content mode.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

namespace pf {

class CImageView : public CView {
public:
    explicit CImageView(const CRect& frame = CRect{});
    // Sized to the image, at the origin.
    explicit CImageView(const CImage& image);
    static std::shared_ptr<CImageView> Create(const CImage& image) { return std::make_shared<CImageView>(image); }

    const CImage& Image() const { return m_image; }
    void SetImage(const CImage& image);
    // The image's size; the frame keeps its centre.
    void SizeToFit();

    const char* ClassName() const override { return "CImageView"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    CImage m_image;
};

// Where an image of the size goes in the rectangle under the content mode.
CRect ContentRect(EContentMode mode, const CSize& content, const CRect& box);

} // namespace pf
