/*
 * Stores laid-out records and lines and walks them with one shared cursor. NextChar and NextLine
 * both move it, and GetCharInfo and GetLineInfo read wherever it stands. Lines do not point at
 * their records; a record's line is found by adding up the item counts, so records and lines must
 * be added in the same order.
 */
#include "Engine/Layout/Stream/StreamRecordList.h"

#include <algorithm>

void CStreamRecordList::Clear()
{
    m_records.clear();
    m_lines.clear();
    m_charCount = 0;
    Reset();
}

void CStreamRecordList::SetMatrix(const double matrix[6]) { std::copy(matrix, matrix + 6, m_matrix); }

void CStreamRecordList::CopyMatrix(double matrix[6]) const { std::copy(m_matrix, m_matrix + 6, matrix); }

bool CStreamRecordList::NextChar()
{
    const CRecordCursor::Step step = m_cursor.Begin(m_records.size());
    // A walk that has just begun returns without advancing, so the first record is not skipped.
    if (step != CRecordCursor::Step::Going) {
        return step == CRecordCursor::Step::Begun;
    }
    return m_cursor.Advance(m_records.size());
}

void CStreamRecordList::GetCharInfo(void* record) const
{
    const size_t current = m_cursor.Current();
    if (record == nullptr || current >= m_records.size()) {
        return;
    }
    const StreamOutputItem& from = m_records[current];
    auto* to = static_cast<StreamOutputItem*>(record);
    to->nTextPosition = from.nTextPosition;
    to->nKind = from.nKind;
    to->bVisible = from.bVisible;
    // For other kinds the glyph fields of the caller's record keep their old values.
    if (from.nKind == 0) {
        to->nChar = from.nChar;
        to->x = from.x;
        to->y = from.y;
        to->nGlyphIndex = from.nGlyphIndex;
        to->dScale = from.dScale;
    }
    to->box = from.box;
    to->nExtraQuarterTurns = from.nExtraQuarterTurns;
    to->nLineQuarterTurns = from.nLineQuarterTurns;
}

size_t CStreamRecordList::LineOfRecord(size_t record) const
{
    size_t first = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const size_t count = static_cast<size_t>(std::max(m_lines[i].nItemCount, 0));
        if (record >= first && record < first + count) {
            return i;
        }
        first += count;
    }
    return m_lines.size();
}

bool CStreamRecordList::NextLine()
{
    const CRecordCursor::Step step = m_cursor.Begin(m_records.size());
    if (step != CRecordCursor::Step::Going) {
        return step == CRecordCursor::Step::Begun;
    }
    const size_t line = LineOfRecord(m_cursor.Current());
    // True on the last line and also when no line covers the current record.
    if (line + 1 >= m_lines.size()) {
        m_cursor.End();
        return false;
    }
    size_t first = 0;
    for (size_t i = 0; i <= line; ++i) {
        first += static_cast<size_t>(std::max(m_lines[i].nItemCount, 0));
    }
    m_cursor.MoveTo(first);
    return true;
}

void CStreamRecordList::GetLineInfo(StreamLineRecord* line) const
{
    if (line == nullptr) {
        return;
    }
    const size_t index = LineOfRecord(m_cursor.Current());
    if (index < m_lines.size()) {
        *line = m_lines[index];
    }
}
