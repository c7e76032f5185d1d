// A row of segments, one of them selected; a touch lifted on a segment
// selects it and sends value-changed (a momentary control forgets the
// selection again). Selecting in code sends nothing.
#pragma once

#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Controls/Control.h"

#include <string>
#include <vector>

namespace pf {

class CSegmentedControl : public CControl {
public:
    static constexpr int kNoSegment = -1;

    explicit CSegmentedControl(std::vector<std::u16string> titles = {}, const CRect& frame = CRect{});
    static std::shared_ptr<CSegmentedControl> Create(std::vector<std::u16string> titles, const CRect& frame = CRect{})
    {
        return std::make_shared<CSegmentedControl>(std::move(titles), frame);
    }

    int NumberOfSegments() const { return int(m_titles.size()); }
    // Empty for an index out of range.
    std::u16string TitleForSegment(int index) const;
    void SetTitleForSegment(const std::u16string& title, int index);
    // Indices past the end append; the selection stays on its segment.
    void InsertSegment(const std::u16string& title, int index);
    void RemoveSegment(int index);
    void RemoveAllSegments();
    bool IsSegmentEnabled(int index) const;
    void SetSegmentEnabled(bool enabled, int index);

    int SelectedSegmentIndex() const { return m_selected; }
    // Out of range: no segment.
    void SetSelectedSegmentIndex(int index);
    bool momentary = false;
    CColor TintColor() const { return m_tint; }
    void SetTintColor(const CColor& color);

    CRect RectForSegment(int index) const;
    // The segment under a point in the bounds, or kNoSegment.
    int SegmentAt(const CPoint& point) const;

    void TouchEnded(const CPoint& point) override;

    const char* ClassName() const override { return "CSegmentedControl"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    std::vector<std::u16string> m_titles;
    std::vector<bool> m_enabled;
    int m_selected = kNoSegment;
    CColor m_tint = MakeColor255(0, 122, 255);
};

} // namespace pf
