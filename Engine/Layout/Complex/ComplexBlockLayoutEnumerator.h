// The complex block processor's result: the records and lines that the line
// emission appends during one layout.
#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Layout/Complex/IComplexBlockLayoutEnumerator.h"
#include "Engine/Layout/RecordCursor.h"

// Owns the records and the lines as two lists, tied together by the item count of each line.
// Records therefore have to be added in the order of their lines, or NextLine would land on the
// wrong one.
class CComplexBlockLayoutEnumerator : public IComplexBlockLayoutEnumerator {
public:
    void Reset() override;
    void Clear() override;
    void GetMatrix(double matrix[6]) override;
    int GetCharCount() override { return m_charCount; }
    bool NextChar() override;
    // Writes a LayoutOutputItem.
    void GetCharInfo(void* record) override;
    bool NextLine() override;
    void GetLineInfo(__MP_LINEINFO* line) override;

    // Filled by the processor.
    void SetMatrix(const double matrix[6]);
    void AddRecord(const LayoutOutputItem& record) { m_records.push_back(record); }
    void AddLine(const __MP_LINEINFO& line) { m_lines.push_back(line); }
    void AddCharCount(int count) { m_charCount += count; }
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    // Adding a record can move the elements, so pointers into the list do not outlast it.
    const std::vector<LayoutOutputItem>& Records() const { return m_records; }
    const std::vector<__MP_LINEINFO>& Lines() const { return m_lines; }

private:
    CRecordCursor m_cursor;
    std::vector<LayoutOutputItem> m_records;
    std::vector<__MP_LINEINFO> m_lines;
    // Counts text characters, not records, and falls behind the cursor where records were
    // inserted.
    int m_textIndex = 0;
    // Summed from AddCharCount, independently of the number of records.
    int m_charCount = 0;
    // Starts as the identity.
    double m_matrix[6] = {1, 0, 0, 1, 0, 0};
};
