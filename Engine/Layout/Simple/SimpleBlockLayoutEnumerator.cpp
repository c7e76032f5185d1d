/*
 * Keeps the records and lines of a layout and walks over them by character or by line. Both walks
 * share one position: m_current is the record, and m_charIndex the text character by which the
 * current line is looked up. After Reset the first NextChar or NextLine moves onto record 0. Lines
 * must be added in ascending order of first text index, since they are found by binary search.
 */
#include "Engine/Layout/Simple/SimpleBlockLayoutEnumerator.h"

#include <algorithm>
#include <cstring>

CSimpleBlockLayoutEnumerator::CSimpleBlockLayoutEnumerator() = default;

void CSimpleBlockLayoutEnumerator::Reset()
{
    m_atStart = true;
    m_exhausted = false;
    m_current = 0;
    m_charIndex = 0;
}

// The matrix is kept; only the layout and the position are dropped.
void CSimpleBlockLayoutEnumerator::Clear()
{
    m_records.clear();
    m_lines.clear();
    m_charCount = 0;
    Reset();
}

void CSimpleBlockLayoutEnumerator::SetMatrix(double a, double b, double c, double d, double e, double f)
{
    m_matrix[0] = a;
    m_matrix[1] = b;
    m_matrix[2] = c;
    m_matrix[3] = d;
    m_matrix[4] = e;
    m_matrix[5] = f;
}

void CSimpleBlockLayoutEnumerator::GetMatrix(double matrix[6])
{
    if (matrix != nullptr) {
        std::memcpy(matrix, m_matrix, sizeof m_matrix);
    }
}

bool CSimpleBlockLayoutEnumerator::NextChar()
{
    if (m_atStart) {
        m_atStart = false;
        m_exhausted = m_records.empty();
        return !m_exhausted;
    }
    if (m_exhausted || m_current + 1 >= m_records.size()) {
        m_exhausted = true;
        return false;
    }
    ++m_current;
    // An inserted hyphen has no text character of its own, so the index stays: records a, hyphen,
    // b have indexes 0, 0, 1.
    if (m_records[m_current].bInserted == 0) {
        ++m_charIndex;
    }
    return true;
}

void CSimpleBlockLayoutEnumerator::GetCharInfo(void* record)
{
    if (record == nullptr) {
        return;
    }
    __MP_CHARINFO info;
    if (m_current < m_records.size()) {
        info = m_records[m_current];
    }
    *static_cast<__MP_CHARINFO*>(record) = info;
}

bool CSimpleBlockLayoutEnumerator::NextLine()
{
    if (m_atStart) {
        m_atStart = false;
        m_exhausted = m_records.empty();
        return !m_exhausted;
    }
    if (m_exhausted) {
        return false;
    }
    // Finds the first line that starts after the current character: with lines at 0, 10 and 20 and
    // index 12, the one at 20.
    const auto next =
        std::upper_bound(m_lines.begin(), m_lines.end(), m_charIndex,
                         [](int index, const __MP_LINEINFO& line) { return index < line.nFirstTextIndex; });
    if (next == m_lines.end() || next->nFirstItemIndex < 0 ||
        static_cast<size_t>(next->nFirstItemIndex) >= m_records.size()) {
        m_exhausted = true;
        return false;
    }
    m_current = static_cast<size_t>(next->nFirstItemIndex);
    m_charIndex = next->nFirstTextIndex;
    return true;
}

void CSimpleBlockLayoutEnumerator::GetLineInfo(__MP_LINEINFO* line)
{
    if (line == nullptr) {
        return;
    }
    // The line just before the first later one holds the character. Without lines, as after
    // measuring only, an empty record is written.
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), m_charIndex,
                                        [](int index, const __MP_LINEINFO& l) { return index < l.nFirstTextIndex; });
    *line = after == m_lines.begin() ? __MP_LINEINFO() : *(after - 1);
}

void CSimpleBlockLayoutEnumerator::GrowLastLine(int records)
{
    if (!m_lines.empty()) {
        m_lines.back().nItemCount += records;
    }
}
