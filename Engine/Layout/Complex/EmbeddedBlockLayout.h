// The embedded-block layout: the runs of a kind-8 item set as two or three
// short stacked lines of balanced width inside one line of the processor,
// breaking only where the line-breaking rules allow. When the processor's
// room is narrower than the balanced width, it fills lines that fit the room
// and leaves the rest for the processor's next line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Layout/Complex/LineLayoutBase.h"

class CEmbeddedBlockLayout : public CLineLayoutBase {
public:
    // Lays out the block text from startIndex. Writes (left, top, right,
    // bottom) of the block and returns 1; 3 when a font cannot be selected
    // (the rectangle is then not written), 4 when the item is not of kind 8.
    int LayoutBlock(const ComplexLayoutItem* item, int startIndex, double rect[4], int alignment, const char* language,
                    double room, bool noJustification);

    // The records of every piece of the last call, in order.
    const std::vector<LayoutGlyph>& OutputList() const { return m_output; }
    const std::wstring& BlockText() const { return m_text; }

private:
    void Reset();
    void BuildText();
    int PlaceRange(int first, int last);
    int FindBreakPositions(const char* language);
    void ChooseBalancedBreaks(double total);
    int LayOutFittingBreaks(double room);
    int PlaceAndCollect(int first, int last);
    void JustifyRange();
    int SubItemAt(int index);

    const ComplexLayoutItem* m_block = nullptr;
    bool m_noJustification = false;
    int m_alignment = 0;
    int m_startIndex = 0;
    int m_rangeStart = 0;
    std::wstring m_text;
    std::vector<std::pair<int, int>> m_subRanges;
    std::vector<uint8_t> m_breakActions; // entry k: between start + k and start + k + 1
    std::vector<int> m_breakPositions;
    int m_cachedSub = -1;
    int m_firstBreak = 0;
    int m_secondBreak = 0;
    std::vector<LayoutGlyph> m_working;
    std::vector<LayoutGlyph> m_output;
    // Pen and end of each character's record in the whole-text placement.
    std::vector<double> m_wholePen;
    std::vector<double> m_wholeEnd;
    double m_rect[4] = {0, 0, 0, 0};
};
