/*
 * Walks the records and lines of a finished layout and copies them out to the caller. NextChar and
 * NextLine share one cursor and one text index, so stepping by line also moves the character
 * position. GetCharInfo reads at the cursor, while GetLineInfo finds its line from the text index.
 */
#include "Engine/Layout/Complex/ComplexBlockLayoutEnumerator.h"

#include <algorithm>

void CComplexBlockLayoutEnumerator::Reset()
{
    m_cursor.Reset();
    m_textIndex = 0;
}

// Empties the result for another layout but keeps the matrix.
void CComplexBlockLayoutEnumerator::Clear()
{
    m_records.clear();
    m_lines.clear();
    m_charCount = 0;
    Reset();
}

void CComplexBlockLayoutEnumerator::GetMatrix(double matrix[6]) { std::copy(m_matrix, m_matrix + 6, matrix); }

void CComplexBlockLayoutEnumerator::SetMatrix(const double matrix[6]) { std::copy(matrix, matrix + 6, m_matrix); }

bool CComplexBlockLayoutEnumerator::NextChar()
{
    const CRecordCursor::Step step = m_cursor.Begin(m_records.size());
    if (step != CRecordCursor::Step::Going) {
        return step == CRecordCursor::Step::Begun;
    }
    if (!m_cursor.Advance(m_records.size())) {
        return false;
    }
    // An inserted record stands for no character of the text, so the text index stays.
    if (m_records[m_cursor.Current()].bInserted == 0) {
        ++m_textIndex;
    }
    return true;
}

void CComplexBlockLayoutEnumerator::GetCharInfo(void* record)
{
    const size_t current = m_cursor.Current();
    if (record == nullptr || current >= m_records.size()) {
        return;
    }
    const LayoutOutputItem& from = m_records[current];
    auto* to = static_cast<LayoutOutputItem*>(record);
    to->nChar = from.nChar;
    to->bVisible = from.bVisible;
    to->bInserted = from.bInserted;
    // For other kinds the caller's position, glyph index and scale stay as they were.
    if (from.nKind == 0) {
        to->x = from.x;
        to->y = from.y;
        to->nGlyphIndex = from.nGlyphIndex;
        to->dScale = from.dScale;
    }
    to->nKind = from.nKind;
    to->box = from.box;
    to->nItemIndex = from.nItemIndex;
    to->nExtraQuarterTurns = from.nExtraQuarterTurns;
    to->nLineQuarterTurns = from.nLineQuarterTurns;
}

bool CComplexBlockLayoutEnumerator::NextLine()
{
    const CRecordCursor::Step step = m_cursor.Begin(m_records.size());
    if (step == CRecordCursor::Step::Begun) {
        m_textIndex = 0;
    }
    if (step != CRecordCursor::Step::Going) {
        return step == CRecordCursor::Step::Begun;
    }
    size_t firstRecord = 0;
    for (const __MP_LINEINFO& line : m_lines) {
        // The first line starting past the text index is the next one. With lines of 5 and 4
        // records starting at text 0 and 5, text index 2 leads to record 5.
        if (line.nFirstTextIndex > m_textIndex) {
            m_cursor.MoveTo(firstRecord);
            m_textIndex = line.nFirstTextIndex;
            return true;
        }
        // A negative count is taken as 0, as it would wrap around in size_t.
        firstRecord += static_cast<size_t>(std::max(line.nItemCount, 0));
    }
    m_cursor.End();
    return false;
}

void CComplexBlockLayoutEnumerator::GetLineInfo(__MP_LINEINFO* line)
{
    if (line == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const bool last = i + 1 == m_lines.size();
        // The last line has no upper bound, so it also answers for an index past its text.
        if (m_lines[i].nFirstTextIndex <= m_textIndex && (last || m_textIndex < m_lines[i + 1].nFirstTextIndex)) {
            *line = m_lines[i];
            return;
        }
    }
}
