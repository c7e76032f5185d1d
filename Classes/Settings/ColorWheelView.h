// The custom colour screen's wheel: a disc of every hue (around the centre)
// and saturation (outwards) at full brightness, with two knobs, one for the
// text colour and one for the background colour. The current knob follows
// the finger and tells the delegate; the brightness is the screen's, set on
// its bar.
//
// Hue 0 (red) lies straight below the centre and grows clockwise on the
// screen; a knob's saturation is its distance from the centre over the
// radius. Main thread only.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Control.h"
#include "Platform/Views/Controls/ImageView.h"

#include <cstdint>
#include <memory>
#include <optional>

class ColorWheelView;

class ColorWheelViewDelegate {
public:
    virtual ~ColorWheelViewDelegate() = default;
    // A knob moved or became current.
    virtual void colorWheelDidChangeColor(ColorWheelView& wheel) = 0;
    // A knob was tapped or its drag began: 0 the text knob, 1 the background.
    virtual void colorWheelDidSelectKnob(ColorWheelView&, int32_t) {}
};

class ColorWheelView : public pf::CControl {
public:
    static constexpr int32_t kTextKnob = 0;
    static constexpr int32_t kBackgroundKnob = 1;
    static constexpr double kKnobSize = 33;
    // A knob's centre stays this far inside the rim.
    static constexpr double kRimInset = 18;
    static constexpr const char* kTextKnobPicture = "BookView_fontColorNobSelected.png";
    static constexpr const char* kBackgroundKnobPicture = "BookView_bgColorNobSelected.png";

    explicit ColorWheelView(const pf::CRect& frame);

    void setDelegate(ColorWheelViewDelegate* delegate) { m_delegate = delegate; }
    bool continuous = true;

    // Half the smaller side less 1.
    double radius() const;
    pf::CPoint wheelCenter() const;

    int32_t currentKnob() const { return m_currentKnob; }
    // Makes the knob current: full opacity, the other at half.
    void setCurrentKnob(int32_t knob);
    const pf::CColor& textColor() const { return m_textColor; }
    void setTextColor(const pf::CColor& color) { m_textColor = color; }
    // None while a picture stands behind the page.
    const std::optional<pf::CColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<pf::CColor> color) { m_backgroundColor = color; }
    // The colour under the current knob at full brightness.
    pf::CColor currentColor() const;
    // The hue and saturation at a point of the wheel.
    void hueSaturationAt(const pf::CPoint& point, double* hue, double* saturation) const;
    // Where a hue and saturation lie on the wheel.
    pf::CPoint pointOf(double hue, double saturation) const;

    bool pictureMode() const { return m_pictureMode; }
    // Picture mode makes the text knob current and takes the background
    // knob off the wheel; leaving it puts that knob back.
    void setPictureMode(bool on);

    // The knobs go to their colours' hue and saturation, text knob first;
    // each is made current in turn and told to the delegate.
    void placeKnobsFromColors();
    pf::CPoint textKnobCenter() const { return m_textKnob->Center(); }
    pf::CPoint backgroundKnobCenter() const { return m_backgroundKnob->Center(); }
    // A centre that is no number, or lies off the disc, is brought inside.
    void setTextKnobCenter(const pf::CPoint& center) { PlaceKnob(*m_textKnob, center); }
    void setBackgroundKnobCenter(const pf::CPoint& center) { PlaceKnob(*m_backgroundKnob, center); }
    pf::CImageView* knob(int32_t which) const
    {
        return which == kTextKnob ? m_textKnob.get() : which == kBackgroundKnob ? m_backgroundKnob.get() : nullptr;
    }
    // Whether the knobs' centres are closer than a knob's width.
    bool knobsLean() const;

    // The disc's pixels (built for the present radius).
    const pf::CImage& discImage();

    void TouchBegan(const pf::CPoint& point) override;
    void TouchMoved(const pf::CPoint& point) override;

    const char* ClassName() const override { return "ColorWheelView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
    void LayoutSubviews() override;

private:
    // The point brought within radius - kRimInset of the centre.
    pf::CPoint Inside(const pf::CPoint& point) const;
    void PlaceKnob(pf::CImageView& knob, const pf::CPoint& center);
    // A drag step of the current knob; false when the closeness rule holds
    // it back.
    bool MoveCurrentKnob(const pf::CPoint& point);

    ColorWheelViewDelegate* m_delegate = nullptr;
    std::shared_ptr<pf::CImageView> m_textKnob;
    std::shared_ptr<pf::CImageView> m_backgroundKnob;
    int32_t m_currentKnob = kTextKnob;
    pf::CColor m_textColor = pf::MakeColor(1, 1, 1, 1);
    std::optional<pf::CColor> m_backgroundColor = pf::MakeColor(1, 1, 1, 1);
    bool m_pictureMode = false;
    pf::CImage m_disc;
    int m_discSide = 0;
};
