// A bar filled to a share between 0 and 1. Besides the plain look it has the
// older systems' coloured bar (mode 1): a rounded orange fill with light
// diagonal stripes over a pale track, the stripes running while a transfer
// is under way.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

namespace pf {

enum class EProgressViewStyle { kDefault, kBar };

class CProgressView : public CView {
public:
    static constexpr double kHeight = 2;

    explicit CProgressView(EProgressViewStyle style = EProgressViewStyle::kDefault, const CRect& frame = CRect{});
    static std::shared_ptr<CProgressView> Create(const CRect& frame = CRect{})
    {
        return std::make_shared<CProgressView>(EProgressViewStyle::kDefault, frame);
    }

    EProgressViewStyle Style() const { return m_style; }
    float Progress() const { return m_progress; }
    // Clamped to 0..1; not a number counts as 0.
    void SetProgress(double progress, bool animated = false);
    void SetProgressTintColor(const CColor& color)
    {
        m_tint = color;
        SetNeedsDisplay();
    }
    void SetTrackTintColor(const CColor& color)
    {
        m_track = color;
        SetNeedsDisplay();
    }
    CColor ProgressTintColor() const { return m_tint; }
    CColor TrackTintColor() const { return m_track; }
    // Stretched pictures in place of the colours; empty restores them.
    void SetProgressImage(const CImage& image)
    {
        m_progressImage = image;
        SetNeedsDisplay();
    }
    void SetTrackImage(const CImage& image)
    {
        m_trackImage = image;
        SetNeedsDisplay();
    }

    // 0 the plain bar, 1 the coloured striped one; other values count as 0.
    int ProgressBarMode() const { return m_mode; }
    void SetProgressBarMode(int mode)
    {
        m_mode = mode == 1 ? 1 : 0;
        SetNeedsDisplay();
    }
    // Whether the stripes move (mode 1); they advance with the main run
    // loop's clock while on.
    bool StripesAnimating() const { return m_stripesAnimating; }
    void SetStripesAnimating(bool on);
    // Where the stripes start, in points along the bar (0 to one period).
    double StripePhase() const;

    // The filled part, in the bounds.
    CRect FilledRect() const;

    const char* ClassName() const override { return "CProgressView"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    void DrawColored(CGraphicsContext& context);

    EProgressViewStyle m_style;
    int m_mode = 0;
    bool m_stripesAnimating = false;
    double m_animationStart = 0;
    float m_progress = 0;
    CColor m_tint = MakeColor255(0, 122, 255);
    CColor m_track = MakeColor255(183, 183, 183);
    CImage m_progressImage, m_trackImage;
};

} // namespace pf
