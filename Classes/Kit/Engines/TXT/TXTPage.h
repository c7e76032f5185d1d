// One laid-out plain-text page: its text and the line and character records
// the block processor made for it.
#pragma once

#include "Engine/Layout/LayoutTypes.h"

#include <string>
#include <vector>

class ISimpleBlockLayoutEnumerator;

class CMKTXTPage {
public:
    CMKTXTPage() = default;
    // Copies every line and character of the enumerator, then clears it.
    explicit CMKTXTPage(ISimpleBlockLayoutEnumerator* layout) { initPage(layout); }
    void initPage(ISimpleBlockLayoutEnumerator* layout);

    // NO for an index outside the records; the record is then left alone.
    bool getLineInfo(__MP_LINEINFO* line, int index) const;
    bool getCharInfo(__MP_CHARINFO* record, int index) const;
    int getLineCount() const { return static_cast<int>(lineInfoVec.size()); }
    int getCharCount() const { return static_cast<int>(charInfoVec.size()); }

    // The decoded characters the layout consumed for the page.
    std::u16string pageContent;
    std::vector<__MP_LINEINFO> lineInfoVec;
    std::vector<__MP_CHARINFO> charInfoVec;
};
