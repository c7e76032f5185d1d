// The table of contents of a plain-text book. A text file has none of its
// own, so the catalog reads the file line by line and takes every line that
// looks like a chapter heading of a Chinese web novel: the character 第, a
// numeral and a unit word such as 章 (第一章, 【第十二回】, 第 3 卷). An
// entry's "page" is the byte offset of its line's first byte, so a position
// of the book (a byte offset) finds its chapter by a search of the list.
//
// The list is cached as a property list per book in the settings' catalog
// folder, named after the book's path as its bookmark list is, so two books
// of one file name keep apart. A cache older than the book, or one whose
// entries are out of order or past the file's end, is scanned anew; a
// stopped scan writes none.
#pragma once

#include "Classes/Kit/Engines/Base/DocCatalog.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CMKTXTCatalog : public CMKDocCatalog {
public:
    // Bytes a line is looked for in; a longer line is skipped whole.
    static constexpr int32_t kLineChunk = 998;
    // A heading line has 3 to 49 characters.
    static constexpr size_t kMinLineUnits = 3;
    static constexpr size_t kMaxLineUnits = 49;
    // Progress is reported after every this many accepted lines.
    static constexpr int kProgressLines = 20;

    // path: the book; encoding: its platform string encoding; coding: its
    // text coding (kMKTxtGB18030 ...).
    CMKTXTCatalog(std::u16string path, uint32_t encoding, int32_t coding);
    ~CMKTXTCatalog() override;

    // The entry list: from a fresh cache, else made by scanning the file.
    pf::CValue getOutline() override;
    // The title of the last entry at or before the byte offset; none before
    // the first entry or without entries.
    std::optional<std::u16string> getCatalogTextByPageIndex(int32_t offset) const;

    // The cache.
    void loadOutline(const std::u16string& path, uint32_t encoding, int32_t coding);
    bool loadOutlineData(const std::u16string& path);
    bool saveOutlineData(const std::u16string& path, const pf::CValue& list);
    void deleteOutline(const std::u16string& path);
    // A cache file exists and is not older than the book.
    bool hasGeneratedOutlines(const std::u16string& path) const;
    bool didGeneratingCatalog() override { return hasGeneratedOutlines(filePath); }
    // The cache file of a book ("" without the catalog folder).
    static std::string cacheFilePath(const std::u16string& path);

    // The scan.
    void analyseCatalogFromFile(const std::u16string& path);
    bool openFile(const std::u16string& path);
    void closeFile();
    // The next line's bytes (without its line feed); none for a line longer
    // than the chunk, the last line without line feed, or at the end.
    std::optional<std::string> readNextLineData();
    // Trims the decoded line into the line under test; NO when its length
    // is out of range or nothing is left.
    bool formatLineText(std::u16string_view line);
    // Whether the line under test is a heading.
    bool analyseLineText() const;
    std::u16string_view lineUnderTest() const { return std::u16string_view(pOulineContent, oulineContentLength); }

    static bool isBlankCharEx(char16_t c);
    static bool isNumberChar(char16_t c);
    static bool isFirstChar(char16_t c);
    static bool isLastChar(char16_t c);

    // Scan state (the offsets of the line read last and of the next one).
    int32_t startOffset() const { return m_startOffset; }
    int32_t currentOffset() const { return m_currentOffset; }
    int32_t totalFileLength() const { return m_totalFileLength; }

private:
    struct Entry {
        int32_t page;
        std::u16string title;
    };
    // Entries from a cached list; false when the list is not one this book
    // could have made (wrong types, offsets out of order or past the end).
    bool EntriesFrom(const pf::CValue& list, std::vector<Entry>* out) const;
    void Publish(std::vector<Entry> entries);
    // Bytes of the file at offset into the window; false at the end.
    bool Fill(int64_t offset, size_t count);
    // The line feed's byte index in bytes (aligned units for UTF-16), or -1.
    int32_t findlineIndex(std::string_view bytes) const;
    bool IsWide() const;

    std::u16string filePath;
    uint32_t eStringEncoding;
    int32_t textCoding;
    int32_t fileStartPos = 0;

    std::FILE* fpReader = nullptr;
    int32_t m_startOffset = 0;
    int32_t m_currentOffset = 0;
    int32_t m_totalFileLength = 0;
    // A window of the file the lines are cut from, so that a line costs no
    // read of its own.
    std::string m_window;
    int64_t m_windowStart = 0;

    char16_t pOulineContent[kMaxLineUnits + 1] = {};
    size_t oulineContentLength = 0;

    mutable std::mutex m_entriesGuard;
    std::vector<Entry> m_entries;
};
