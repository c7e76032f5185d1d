// A spinner that shows work going on. Headless it turns no wheel; what
// callers rely on is whether it animates and whether it hides when stopped.
#pragma once

#include "Platform/Views/View.h"

namespace pf {

enum class EActivityIndicatorStyle { kWhiteLarge, kWhite, kGray };

class CActivityIndicatorView : public CView {
public:
    explicit CActivityIndicatorView(EActivityIndicatorStyle style = EActivityIndicatorStyle::kWhite);
    static std::shared_ptr<CActivityIndicatorView>
    Create(EActivityIndicatorStyle style = EActivityIndicatorStyle::kWhite)
    {
        return std::make_shared<CActivityIndicatorView>(style);
    }

    EActivityIndicatorStyle Style() const { return m_style; }
    // Changing the style takes its size (37 large, 20 otherwise), keeping
    // the centre.
    void SetStyle(EActivityIndicatorStyle style);
    CColor Color() const { return m_color; }
    void SetColor(const CColor& color)
    {
        m_color = color;
        SetNeedsDisplay();
    }
    // Starting shows the view; stopping hides it when asked to.
    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const { return m_animating; }
    bool HidesWhenStopped() const { return m_hidesWhenStopped; }
    void SetHidesWhenStopped(bool hides);

    const char* ClassName() const override { return "CActivityIndicatorView"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    EActivityIndicatorStyle m_style;
    CColor m_color;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};

} // namespace pf
