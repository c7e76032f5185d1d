/*
 * Copies a block layout's line and character records into two vectors, in two passes over the same
 * enumerator, so that the page can be queried by index once the enumerator has been cleared. The
 * getters copy a record out and report a bad index by returning false.
 */
#include "Classes/Kit/Engines/TXT/TXTPage.h"

#include "Engine/Layout/Simple/ISimpleBlockLayoutEnumerator.h"

void CMKTXTPage::initPage(ISimpleBlockLayoutEnumerator* layout)
{
    lineInfoVec.clear();
    charInfoVec.clear();
    if (layout == nullptr)
        return;
    layout->Reset();
    while (layout->NextLine()) {
        __MP_LINEINFO line;
        line.nFirstTextIndex = -1;
        line.nFirstItemIndex = -1;
        layout->GetLineInfo(&line);
        lineInfoVec.push_back(line);
    }
    // The line pass ran the enumerator to its end, so the characters need a fresh start.
    layout->Reset();
    while (layout->NextChar()) {
        __MP_CHARINFO record;
        record.bVisible = 1;
        record.nWide = 1;
        layout->GetCharInfo(&record);
        charInfoVec.push_back(record);
    }
    layout->Clear();
}

bool CMKTXTPage::getLineInfo(__MP_LINEINFO* line, int index) const
{
    if (line == nullptr || index < 0 || static_cast<size_t>(index) >= lineInfoVec.size())
        return false;
    *line = lineInfoVec[static_cast<size_t>(index)];
    return true;
}

bool CMKTXTPage::getCharInfo(__MP_CHARINFO* record, int index) const
{
    if (record == nullptr || index < 0 || static_cast<size_t>(index) >= charInfoVec.size())
        return false;
    *record = charInfoVec[static_cast<size_t>(index)];
    return true;
}
