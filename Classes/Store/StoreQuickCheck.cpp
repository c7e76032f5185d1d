#include "Classes/Store/StoreQuickCheck.h"

#include "Classes/Store/StoreResult.h"
#include "Engine/Base/ByteReader.h"
#include "Platform/Foundation/FileManager.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>

namespace {

// The database header's fields (the first 100 bytes of the file).
constexpr size_t kHeaderSize = 100;
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};
constexpr size_t kPageSizeAt = 16;
constexpr size_t kChangeCounterAt = 24;
constexpr size_t kPageCountAt = 28;
constexpr size_t kValidForAt = 92;

// A file shorter than the pages its header counts was cut off (SQLite reads
// the missing pages as empty and may find nothing wrong); "" when it is not,
// or when the header does not tell (a log of changes beside it holds pages
// the file has not taken yet).
std::string CutShort(const std::string& file, int64_t size)
{
    pf::CFileAttributes log;
    if (pf::CFileManager::Attributes(file + "-wal", log) == 0 && log.size > 0)
        return {};
    char bytes[kHeaderSize];
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return {};
    const bool read = std::fread(bytes, 1, sizeof bytes, in) == sizeof bytes;
    std::fclose(in);
    const CByteSpan header(std::string_view(bytes, sizeof bytes));
    if (!read || std::string_view(bytes, kHeaderMagic.size()) != kHeaderMagic)
        return {};
    // The size 1 stands for 65536, which does not fit the field.
    const uint32_t pageSize = header.U16BE(kPageSizeAt) == 1 ? 65536 : header.U16BE(kPageSizeAt);
    const uint32_t pages = header.U32BE(kPageCountAt);
    // The count is valid only while the change counter and its copy agree.
    if (pages == 0 || header.U32BE(kChangeCounterAt) != header.U32BE(kValidForAt))
        return {};
    if (static_cast<int64_t>(pages) * pageSize <= size)
        return {};
    return "database disk image is malformed (" + std::to_string(size) + " bytes of " + std::to_string(pages) +
           " pages of " + std::to_string(pageSize) + ")";
}

} // namespace

int StoreQuickCheck(const std::string& path, std::string* message)
{
    pf::CFileAttributes attributes;
    if (!pf::CFileManager::Exists(path) || pf::CFileManager::Attributes(path, attributes) != 0 || attributes.size == 0)
        return StoreResult::kOk;
    if (std::string cut = CutShort(path, attributes.size); !cut.empty()) {
        if (message != nullptr)
            *message = std::move(cut);
        return StoreResult::kDamaged;
    }
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    std::string words;
    if (result == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            result = sqlite3_step(statement);
            if (result == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
                result = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
                if (result != SQLITE_OK)
                    words = "database disk image is malformed (" + answer + ")";
            }
        }
        if (result != SQLITE_OK && words.empty())
            words = sqlite3_errmsg(handle);
        sqlite3_finalize(statement);
    } else {
        words = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
    }
    sqlite3_close_v2(handle);
    // A busy file (another process writing) is not damage: the read-write
    // open waits for it. Nor is a check that gave no answer at all.
    if (result == SQLITE_OK || result == SQLITE_DONE || (result & 0xff) == SQLITE_BUSY ||
        (result & 0xff) == SQLITE_LOCKED)
        return StoreResult::kOk;
    if (words.empty())
        words = sqlite3_errstr(result);
    if (message != nullptr)
        *message = std::move(words);
    return StoreResultOfSQLite(result);
}
