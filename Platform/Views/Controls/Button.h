// A button: per-state title, title colour, image and background image, in
// our own flat look where no background image is given.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Controls/Control.h"

#include <map>
#include <string>

namespace pf {

class CButton : public CControl {
public:
    explicit CButton(const CRect& frame = CRect{});
    static std::shared_ptr<CButton> Create(const CRect& frame = CRect{}) { return std::make_shared<CButton>(frame); }

    // Each value is kept per state; a state without its own takes the
    // normal state's.
    void SetTitle(const std::u16string& title, unsigned state);
    void SetTitleColor(const CColor& color, unsigned state);
    void SetImage(const CImage& image, unsigned state);
    void SetBackgroundImage(const CImage& image, unsigned state);
    std::u16string Title(unsigned state) const;
    CColor TitleColor(unsigned state) const;
    CImage Image(unsigned state) const;
    CImage BackgroundImage(unsigned state) const;
    // The values of the current state.
    std::u16string CurrentTitle() const { return Title(DisplayState()); }
    CColor CurrentTitleColor() const { return TitleColor(DisplayState()); }
    CImage CurrentImage() const { return Image(DisplayState()); }
    CImage CurrentBackgroundImage() const { return BackgroundImage(DisplayState()); }

    void SetFont(const CFont& font);
    const CFont& Font() const { return m_style.font; }
    // A title too wide for the button is drawn in a smaller font, down to
    // this size, before it is cut; 0 (the default) never shrinks it.
    void SetMinimumFontSize(double size);
    // Whether the current title is cut short in the button's bounds.
    bool IsTitleCut() const;

    const char* ClassName() const override { return "CButton"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    // Disabled wins over highlighted, which wins over selected.
    unsigned DisplayState() const;
    template <class T>
    static T Lookup(const std::map<unsigned, T>& values, unsigned state, T fallback);

    std::map<unsigned, std::u16string> m_titles;
    std::map<unsigned, CColor> m_titleColors;
    std::map<unsigned, CImage> m_images;
    std::map<unsigned, CImage> m_backgrounds;
    CTextStyle m_style;
    double m_minimumFontSize = 0;
};

} // namespace pf
