// A view showing one text in one style, centred in its height, with
// stretches of it in fonts or colours of their own when runs are set.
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
    // Stretches of the text in their own font or colour (UTF-16 indices);
    // empty for one style throughout. Kept when the text changes.
    void SetTextRuns(std::vector<CTextRun> runs);
    const std::vector<CTextRun>& TextRuns() const { return m_style.runs; }
    // Whether the lines are centred in the label's height (the default).
    void SetCenterVertically(bool center);
    // A text too wide for the label is drawn in a smaller font, down to
    // this size, before it is cut; 0 (the default) never shrinks it.
    void SetMinimumFontSize(double size);
    double MinimumFontSize() const { return m_minimumFontSize; }
    // Whether the text shown is cut short (lines left out, clipped or
    // truncated) in the label's bounds.
    bool IsTextCut() const;

    // The text's size within the given one (0 for no limit).
    CSize SizeThatFits(const CSize& size) const;
    // Keeps the origin and takes the size the text needs.
    void SizeToFit();

    const char* ClassName() const override { return "CLabel"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    // The style the text is drawn in: shrunk to fit when it may be.
    CTextStyle DrawnStyle() const;

    std::u16string m_text;
    CTextStyle m_style;
    double m_minimumFontSize = 0;
};

} // namespace pf
