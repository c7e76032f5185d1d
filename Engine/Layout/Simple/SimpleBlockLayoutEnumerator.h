// The simple block processor's result: positioned character records and
// lines, appended by the paragraph layout until the caller clears them.
#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Layout/Simple/ISimpleBlockLayoutEnumerator.h"

class CSimpleBlockLayoutEnumerator : public ISimpleBlockLayoutEnumerator {
public:
    CSimpleBlockLayoutEnumerator();

    void Reset() override;
    void Clear() override;
    void GetMatrix(double matrix[6]) override;
    int GetCharCount() override { return m_charCount; }
    bool NextChar() override;
    // Writes an __MP_CHARINFO.
    void GetCharInfo(void* record) override;
    bool NextLine() override;
    void GetLineInfo(__MP_LINEINFO* line) override;

    // Filled by the processor.
    void SetMatrix(double a, double b, double c, double d, double e, double f);
    void AddLine(const __MP_LINEINFO& line) { m_lines.push_back(line); }
    void AddRecord(const __MP_CHARINFO& record) { m_records.push_back(record); }
    void AddCharCount(int count) { m_charCount += count; }
    // Records appended to the last line (blank paragraphs that take no line).
    void GrowLastLine(int records);
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const __MP_LINEINFO* LastLine() const { return m_lines.empty() ? nullptr : &m_lines.back(); }
    const std::vector<__MP_CHARINFO>& Records() const { return m_records; }
    const std::vector<__MP_LINEINFO>& Lines() const { return m_lines; }

private:
    bool m_atStart = true;
    bool m_exhausted = false;
    std::vector<__MP_CHARINFO> m_records;
    std::vector<__MP_LINEINFO> m_lines;
    size_t m_current = 0;
    int m_charIndex = 0;
    int m_charCount = 0;
    double m_matrix[6] = {1, 0, 0, 1, 0, 0};
};
