// The mark of a found search hit: one translucent overlay over the hit's
// rectangles, at most one per holder view, found there by its tag. And the
// found range of reflowed text as two reflow positions.
//
// Main thread only.
#pragma once

#include "Classes/Kit/Core/FlowPosition.h"
#include "Platform/Views/View.h"

#include <memory>
#include <vector>

constexpr int kMKSearchResultTag = 755869;

class CMKSearchResultView : public pf::CView {
public:
    explicit CMKSearchResultView(const pf::CRect& frame);
    static std::shared_ptr<CMKSearchResultView> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<CMKSearchResultView>(frame);
    }

    // The rectangles to fill, in the holder's coordinates.
    const std::vector<pf::CRect>& dataArray() const { return m_dataArray; }
    void setDataArray(std::vector<pf::CRect> rects);
    // Added to the holder and redrawn.
    void showInView(pf::CView& view);

    const char* ClassName() const override { return "CMKSearchResultView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    std::vector<pf::CRect> m_dataArray;
};

class CMKSearchResultObject {
public:
    // Removes the holder's overlay; with show, lays a new one of the frame
    // over the rectangles (holder coordinates) and brings it to the front.
    static void showSearchResult(const std::vector<pf::CRect>& rects, const pf::CRect& frame, pf::CView& view,
                                 bool show);
    static void removeSearchResult(pf::CView& view);
};

class FindReflowResult {
public:
    const CMKFlowPosition& posStart() const { return m_start; }
    const CMKFlowPosition& posEnd() const { return m_end; }
    void setPosStart(const CMKFlowPosition& pos) { m_start = pos; }
    void setPosEnd(const CMKFlowPosition& pos) { m_end = pos; }

private:
    CMKFlowPosition m_start;
    CMKFlowPosition m_end;
};
