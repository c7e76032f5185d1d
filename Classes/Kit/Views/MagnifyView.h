// The magnifier over the finger while text is selected: MagnifyView shows
// its superview's content around the touch point enlarged 1.5 times,
// MagnifyGlass is the frame image laid over it. Both are created at their
// small size whatever frame is asked; the selection text controller sizes
// them afterwards.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/View.h"

#include <memory>

constexpr int kMKMagnifyViewTag = 30001;
constexpr int kMKMagnifyGlassTag = 30002;

class MagnifyView : public pf::CView {
public:
    static constexpr double kInitialSize = 57;
    static constexpr double kZoom = 1.5;
    // The lower edge stays this far above the finger.
    static constexpr double kLift = 40;

    explicit MagnifyView(const pf::CRect& frame);
    static std::shared_ptr<MagnifyView> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<MagnifyView>(frame);
    }

    pf::CPoint touchPoint() const { return m_touchPoint; }
    // Centred above the point (the holder's coordinates).
    void setTouchPoint(const pf::CPoint& point);

    const char* ClassName() const override { return "MagnifyView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    pf::CPoint m_touchPoint;
};

class MagnifyGlass : public pf::CImageView {
public:
    static constexpr double kInitialSize = 60;
    // The frame's centre above the finger.
    static constexpr double kLift = 97;

    explicit MagnifyGlass(const pf::CRect& frame);
    static std::shared_ptr<MagnifyGlass> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<MagnifyGlass>(frame);
    }

    pf::CPoint touchPoint() const { return m_touchPoint; }
    void setTouchPoint(const pf::CPoint& point);

    const char* ClassName() const override { return "MagnifyGlass"; }

private:
    pf::CPoint m_touchPoint;
};
