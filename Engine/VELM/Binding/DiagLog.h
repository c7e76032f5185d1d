// The coded diagnostics log of the VELM loader: every problem met while the
// parts of a package are bound, with its level, code, part path, the path of
// the open elements and an English message made on first reading. Disabled
// until its owner sets `enabled`; while disabled nothing is recorded and
// loading behaves the same.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

// Levels of an entry.
constexpr int kXEKDiagWarning = 1;
constexpr int kXEKDiagError = 2;
constexpr int kXEKDiagFatal = 3;

// The schema problems the loader and the binding handler record.
namespace XEKDiagCode {
constexpr int kGenericParse = 1001;
constexpr int kUnexpectedAttribute = 1002;
constexpr int kUnexpectedElement = 1003;
constexpr int kUnexpectedText = 1004;
constexpr int kDeprecatedAttribute = 1005;
constexpr int kDeprecatedElement = 1006;
constexpr int kDuplicateAttribute = 1007;
constexpr int kDuplicateElement = 1008;
constexpr int kMissingAttribute = 1009;
constexpr int kMissingElement = 1010;
constexpr int kMissingText = 1011;
constexpr int kNotWellFormed = 1012;
constexpr int kInvalidRoot = 1021;
constexpr int kBadAttribute = 1022;
constexpr int kBadElement = 1023;
constexpr int kBadText = 1024;
} // namespace XEKDiagCode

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

class CXEKDiagLog {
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

    // Appends an entry; a null or empty part path takes the current location.
    void Add(int level, int code, const wchar_t* text, const wchar_t* partPath, int integer);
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
