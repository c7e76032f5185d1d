// A slider: a value between a minimum and a maximum, set by dragging the
// thumb or tapping the track. Continuous sliders send value-changed while
// the finger moves, others once when it lifts.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Control.h"

namespace pf {

class CSlider : public CControl {
public:
    static constexpr double kThumbSize = 28;

    explicit CSlider(const CRect& frame = CRect{}) : CControl(frame) {}
    static std::shared_ptr<CSlider> Create(const CRect& frame = CRect{}) { return std::make_shared<CSlider>(frame); }

    float Value() const { return m_value; }
    // Clamped to the range; sends nothing.
    void SetValue(double value, bool animated = false);
    float MinimumValue() const { return m_min; }
    float MaximumValue() const { return m_max; }
    // The maximum is at least the minimum; the value is clamped again.
    void SetRange(double minimum, double maximum);
    bool continuous = true;

    void SetMinimumTrackTintColor(const CColor& color)
    {
        m_minTint = color;
        SetNeedsDisplay();
    }
    void SetMaximumTrackTintColor(const CColor& color)
    {
        m_maxTint = color;
        SetNeedsDisplay();
    }
    CColor MinimumTrackTintColor() const { return m_minTint; }
    CColor MaximumTrackTintColor() const { return m_maxTint; }
    // Pictures in place of the flat look; an empty one restores it.
    void SetThumbImage(const CImage& image)
    {
        m_thumb = image;
        SetNeedsDisplay();
    }
    void SetMinimumTrackImage(const CImage& image)
    {
        m_minTrack = image;
        SetNeedsDisplay();
    }
    void SetMaximumTrackImage(const CImage& image)
    {
        m_maxTrack = image;
        SetNeedsDisplay();
    }
    // Pictures at the minimum (left) and maximum (right) ends, outside the
    // track, which shortens by their widths and a small gap.
    void SetMinimumValueImage(const CImage& image)
    {
        m_minValueImage = image;
        SetNeedsDisplay();
    }
    void SetMaximumValueImage(const CImage& image)
    {
        m_maxValueImage = image;
        SetNeedsDisplay();
    }

    // Where the thumb sits for the current value, in the bounds.
    CRect ThumbRect() const;

    void TouchBegan(const CPoint& point) override;
    void TouchMoved(const CPoint& point) override;
    void TouchEnded(const CPoint& point) override;

    const char* ClassName() const override { return "CSlider"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    double ThumbWidth() const;
    // The bounds less the value pictures at the ends.
    CRect TrackBounds() const;
    // The value under a point's x.
    double ValueAt(const CPoint& point) const;
    void Track(const CPoint& point, bool last);

    float m_value = 0, m_min = 0, m_max = 1;
    float m_sent = 0;
    CColor m_minTint = MakeColor255(0, 122, 255);
    CColor m_maxTint = MakeColor255(183, 183, 183);
    CImage m_thumb, m_minTrack, m_maxTrack, m_minValueImage, m_maxValueImage;
};

} // namespace pf
