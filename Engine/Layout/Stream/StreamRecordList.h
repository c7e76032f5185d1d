// The records, lines and cursor shared by the stream and HTML enumerators,
// and the template that puts them behind either interface.
#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Layout/RecordCursor.h"
#include "Engine/Layout/Stream/IStreamBlockLayoutEnumerator.h"

// Keeps the output records and lines of a block together with a character count and a matrix, and
// steps through them with one shared cursor. The template below derives from whichever enumerator
// interface it is given and forwards the interface's calls to the list it owns. Filling code
// reaches that list through List(), while readers use the interface.
class CStreamRecordList {
public:
    void Reset() { m_cursor.Reset(); }
    void Clear();
    bool NextChar();
    void GetCharInfo(void* record) const;
    bool NextLine();
    void GetLineInfo(StreamLineRecord* line) const;

    void SetMatrix(const double matrix[6]);
    void CopyMatrix(double matrix[6]) const;
    void AddRecord(const StreamOutputItem& record) { m_records.push_back(record); }
    void AddLine(const StreamLineRecord& line) { m_lines.push_back(line); }
    // AddRecord leaves this count alone, so code that adds records must report their characters
    // here too, or CharCount() will not include them.
    void AddCharCount(int count) { m_charCount += count; }
    int CharCount() const { return m_charCount; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // Changes made through this reference update neither m_charCount nor m_cursor.
    std::vector<StreamOutputItem>& Records() { return m_records; }
    std::vector<StreamLineRecord>& Lines() { return m_lines; }
    const std::vector<StreamOutputItem>& Records() const { return m_records; }
    const std::vector<StreamLineRecord>& Lines() const { return m_lines; }

private:
    // The line whose item range holds the record index, or the line count.
    size_t LineOfRecord(size_t record) const;

    CRecordCursor m_cursor;
    std::vector<StreamOutputItem> m_records;
    std::vector<StreamLineRecord> m_lines;
    int m_charCount = 0;
    // Starts as the identity transform: scale 1 on both axes, no shear, no offset.
    double m_matrix[6] = {1, 0, 0, 1, 0, 0};
};

// Interface must declare each method marked override as virtual with the same signature, or the
// instantiation fails to compile.
template <class Interface>
class TStreamRecordEnumerator : public Interface {
public:
    void Reset() override { m_list.Reset(); }
    void Clear() override { m_list.Clear(); }
    void GetMatrix(double matrix[6]) override { m_list.CopyMatrix(matrix); }
    int GetCharCount() override { return m_list.CharCount(); }
    bool NextChar() override { return m_list.NextChar(); }
    // Writes a StreamOutputItem.
    void GetCharInfo(void* record) override { m_list.GetCharInfo(record); }
    int GetLineCount() override { return m_list.LineCount(); }
    bool NextLine() override { return m_list.NextLine(); }
    void GetLineInfo(StreamLineRecord* line) override { m_list.GetLineInfo(line); }

    CStreamRecordList& List() { return m_list; }

protected:
    CStreamRecordList m_list;
};
