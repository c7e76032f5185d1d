// A view showing one text in one style, centred in its height.
#pragma once

#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/View.h"

#include <string>

namespace pf {

class CLabel : public CView {
public:
    explicit CLabel(const CRect& frame = CRect{});
    static std::shared_ptr<CLabel> Create(const CRect& frame = CRect{}) { return std::make_shared<CLabel>(frame); }

    const std::u16string& Text() const { return m_text; }
    void SetText(std::u16string text);
    // Font, colour, alignment, line breaks, line limit and shadow.
    const CTextStyle& Style() const { return m_style; }
    void SetStyle(const CTextStyle& style);
    void SetFont(const CFont& font);
    void SetTextColor(const CColor& color);
    void SetTextAlignment(ETextAlignment alignment);
    void SetNumberOfLines(int lines);
    void SetShadow(const CColor& color, const CSize& offset);

    // The text's size within the given one (0 for no limit).
    CSize SizeThatFits(const CSize& size) const;
    // Keeps the origin and takes the size the text needs.
    void SizeToFit();

    const char* ClassName() const override { return "CLabel"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    std::u16string m_text;
    CTextStyle m_style;
};

} // namespace pf
