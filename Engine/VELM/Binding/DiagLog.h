// The coded diagnostics log of the VELM loader: every problem met while the
// parts of a package are bound, with its level, code, part path, the path of
// the open elements and an English message made on first reading. Disabled
// until its owner sets `enabled`; while disabled nothing is recorded and
// loading behaves the same.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"

struct CXEKDiagEntry {
    int32_t level = 0;
    int32_t code = 0;
    CWideString partPath;
    CWideString elementPath;
    CWideString text;
    CWideString message; // made by FormatMessage when first read
    int32_t integer = 0;
};

// What GetEntry hands out. The receiver frees both arrays (delete[]).
struct XEKDiagRecord {
    int32_t level = 0;
    int32_t code = 0;
    wchar_t* partPath = nullptr;
    wchar_t* message = nullptr;
};

class CXEKDiagLog final : public IXEKDiagLog {
public:
    CXEKDiagLog();
    ~CXEKDiagLog();
    CXEKDiagLog(const CXEKDiagLog&) = delete;
    CXEKDiagLog& operator=(const CXEKDiagLog&) = delete;

    // The part being loaded; ignored while disabled (null: empty).
    void SetLocation(const wchar_t* partPath);
    const CWideString& GetLocation() const { return m_location; }

    void FatalWithText(int code, const wchar_t* text, const wchar_t* partPath);
    void ErrorWithText(int code, const wchar_t* text, const wchar_t* partPath);
    void WarningWithText(int code, const wchar_t* text, const wchar_t* partPath);
    void ErrorWithIndex(int code, int integer);
    void WarningWithIndex(int code, int integer);

    bool IsEnabled() const override { return enabled; }
    // Appends an entry; a null or empty part path takes the current location.
    void Add(int level, int code, const wchar_t* text, const wchar_t* partPath, int integer) override;
    // Gives the newest entry its element path unless it has one.
    void SetLastEntryPath(const wchar_t* elementPath);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // {2, 0, null, null} for an index outside the entries; false then, or
    // when memory for the arrays ran out (both null).
    bool GetEntry(int index, XEKDiagRecord* out);
    // The entry as stored (its message made), or null.
    const CXEKDiagEntry* EntryAt(int index);

    static void FormatMessage(CXEKDiagEntry& entry);

    bool enabled = false;

private:
    std::vector<CXEKDiagEntry> m_entries;
    CWideString m_location;
};
