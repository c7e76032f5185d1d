// The geometry of one laid-out reflow page of a VELM book, copied from the
// structure document right after a layout: its lines and each line's
// elements. Selection questions (the line, element, word or sentence under a
// point, the page's first and last text, the box of a position) are answered
// on the copy, never by going back to the engine, whose answers describe
// whatever page it laid out last.
//
// Coordinates are those of the layout: pixels of the page bitmap (view
// points times the screen scale). Every index the questions use is checked
// against the copy; an index from the engine never reaches an array unchecked.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class IXEKStructureDoc;
struct __EK_BOX;
struct __EK_FLOWELEMINFO;
struct __EK_FLOWPOSITION;
struct __EK_FLOWRENDERRESULT;

// One element of a laid-out line.
struct VELMFlowElemInfo {
    static constexpr int kText = 1;
    static constexpr int kImage = 2;
    // 1 a text character, 2 an image, 0 anything else.
    int nElemType = 0;
    // False for the spaces and breaks the layout keeps without a glyph.
    bool bVisible = false;
    // The whole character as the engine gives it.
    uint32_t chText = 0;
    // Left edge and width of a text element.
    int nStartX = 0;
    int nWidth = 0;
    int32_t lPageID = 0;
    int32_t lGRefID = 0;
    // The box of an image element.
    pf::CRect rcBoundary;
};

// One laid-out line: element k lies at (nParaIndex, nElemIndex + k); a line
// never spans two paragraphs.
struct VELMLineInfo {
    pf::CRect rcRow;
    uint32_t nParaIndex = 0;
    uint32_t nElemIndex = 0;
    uint32_t nElemCount = 0;
    std::vector<VELMFlowElemInfo> pElemInfo;
};

// A reflow position with the point (layout pixels) that stands for it.
struct VELMFlowHit {
    uint32_t nParaIndex = 0;
    uint32_t nElemIndex = 0;
    pf::CPoint point;
};

class CMKVELMFlowPage {
public:
    // Copies the lines of the page the structure document laid out last
    // (result gives their count and the page's ends); structDoc is borrowed.
    CMKVELMFlowPage(int32_t pageIndex, double scale, const pf::CRect& box, const __EK_FLOWRENDERRESULT& result,
                    IXEKStructureDoc* structDoc);
    // A page of lines already copied.
    explicit CMKVELMFlowPage(std::vector<VELMLineInfo> lines);

    // One line from the engine's records: the box (left, top, right,
    // bottom), the first element's position and count elements. A count
    // without records (or below 1) gives a line of no elements and a zero
    // box, as a line the engine could not describe.
    static VELMLineInfo LineOf(const __EK_BOX& box, const __EK_FLOWPOSITION& start, int count,
                               const __EK_FLOWELEMINFO* elements);

    void initLineInfo();
    void clearLineInfo() { arrayLineInfo.clear(); }
    const std::vector<VELMLineInfo>& lines() const { return arrayLineInfo; }

    bool bDocEnd() const { return m_bDocEnd; }
    void setBDocEnd(bool v) { m_bDocEnd = v; }

    // The text from the page's start to its end; empty without one.
    std::u16string getPageContent() const;
    // The line under the point: 0 without lines, -1 between lines.
    int getLineIndexByPoint(pf::CPoint point) const;
    // 1 text, 2 image, 0 nothing under the point.
    int hitTestAtPoint(pf::CPoint point) const;
    bool getImageContent(pf::CPoint point, int32_t* pageID, int32_t* refID, pf::CRect* bound) const;
    // The visible text of a line between two x (-1: the line's edge).
    bool getLineTextContent(int startX, int endX, int lineIndex, pf::CRect* rect, std::u16string* text) const;
    // The word (or run of ideographs, or a punctuation mark alone) under the
    // point: its box, first and last positions and their points.
    bool getSentenceByPoint(pf::CPoint point, pf::CRect* rect, VELMFlowHit* start, VELMFlowHit* end) const;
    // The page's first and last text elements.
    bool getSelectAll(VELMFlowHit* start, VELMFlowHit* end) const;
    bool getLastElem(VELMFlowHit* last) const;
    // The box of the element at a position; false when no line holds it.
    bool getPosbyParaIndexElemIndex(uint32_t paraIndex, uint32_t elemIndex, pf::CRect* rect) const;

    // Reflow and logical coordinates are one.
    static void reflowToLogicalPt(pf::CPoint*) {}
    static void logicalToReflowPt(pf::CPoint*) {}
    static void reflowToLogicalRect(pf::CRect*) {}
    static void logicalToReflowRect(pf::CRect*) {}
    static void selectTextByWordTest() {}

private:
    // The element's centre on its line.
    static pf::CPoint CentreOf(const VELMLineInfo& line, const VELMFlowElemInfo& e);
    static VELMFlowHit HitOf(const VELMLineInfo& line, size_t k, pf::CPoint point);

    uint32_t nRowCount = 0;
    [[maybe_unused]] int32_t nPageIndex = 0;
    [[maybe_unused]] double dPageScale = 1.0;
    pf::CRect pageBox;
    uint32_t m_startPara = 0, m_startElem = 0, m_endPara = 0, m_endElem = 0;
    IXEKStructureDoc* pStructDoc = nullptr;
    bool m_bDocEnd = false;
    std::vector<VELMLineInfo> arrayLineInfo;
};
