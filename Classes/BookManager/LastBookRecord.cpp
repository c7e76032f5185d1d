/*
 * Reads and writes a one-entry property list that remembers the last open book, the display mode
 * and the group. Both readers load the file through ReadArray, which applies size and depth
 * limits, and turn the first entry into a record through EntryRecord; they differ in how many
 * entries they accept. The writer produces the one-entry shape that both of them take.
 */
#include "Classes/BookManager/LastBookRecord.h"

#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Value.h"

namespace {

bool IsInteger(const pf::CValue& value) { return value.Kind() == pf::EValueKind::kInteger; }

// One entry as a record; none when it is not a dictionary or a value has
// the wrong kind.
std::optional<LastBookRecord> EntryRecord(const pf::CValue& entry)
{
    if (entry.Kind() != pf::EValueKind::kDictionary)
        return std::nullopt;
    LastBookRecord record;
    const pf::CValue book = entry.Get(LastBookRecord::kBookKey);
    // A missing key leaves its field empty and reading goes on, but a present value of the wrong
    // kind discards the whole record, including fields already read.
    if (!book.IsNull()) {
        if (!book.TextValue())
            return std::nullopt;
        record.book = *book.TextValue();
    }
    const pf::CValue mode = entry.Get(LastBookRecord::kModeKey);
    if (!mode.IsNull()) {
        if (!IsInteger(mode) || mode.IsUnsigned())
            return std::nullopt;
        record.mode = mode.AsInteger();
    }
    const pf::CValue group = entry.Get(LastBookRecord::kGroupKey);
    if (!group.IsNull()) {
        // Group IDs are 32-bit in the library database, so a stored 2147483648 makes the record
        // invalid instead of being cut to another number.
        if (!IsInteger(group) || group.IsUnsigned() || group.AsInteger() < INT32_MIN || group.AsInteger() > INT32_MAX)
            return std::nullopt;
        record.groupID = group.AsInteger();
    }
    return record;
}

std::optional<pf::CValue> ReadArray(const std::string& path)
{
    pf::CValue root;
    pf::CPlistLimits limits;
    limits.maxBytes = LastBookRecord::kMaxFileBytes;
    limits.maxDepth = 8;
    if (pf::ReadPlistFile(path, root, limits) != 0 || root.Kind() != pf::EValueKind::kArray)
        return std::nullopt;
    return root;
}

} // namespace

std::optional<LastBookRecord> LastBookRecord::readForLibrary(const std::string& path)
{
    const auto root = ReadArray(path);
    // A file with two entries gives no record here, while readForLaunch takes its first entry.
    if (!root || root->Count() != 1)
        return std::nullopt;
    return EntryRecord(root->At(0));
}

std::optional<LastBookRecord> LastBookRecord::readForLaunch(const std::string& path)
{
    const auto root = ReadArray(path);
    if (!root || root->Count() == 0)
        return std::nullopt;
    return EntryRecord(root->At(0));
}

int LastBookRecord::write(const std::string& path, const std::u16string& book, int64_t mode, int64_t groupID)
{
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(kBookKey, pf::CValue::Text(book));
    entry.Set(kModeKey, pf::CValue::Integer(mode));
    entry.Set(kGroupKey, pf::CValue::Integer(groupID));
    pf::CValue root = pf::CValue::Array();
    root.Append(entry);
    return pf::WritePlistFile(root, path);
}
