// The reading and writing of the settings folder's two property lists
// ("setting.plist" and "orviaSetting.plist"). Both hold a password, so they
// are the user's alone: a file made here is mode 0600, an existing wider one
// is narrowed before it is written, and every write is the platform's atomic
// write. What they hold is never logged.
#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>

// A settings file is a few kilobytes: a larger one is damage, read as none.
constexpr size_t kMaxSettingFileBytes = size_t(16) << 20;

// The file's value in out (null for a damaged, empty or oversized file);
// false when the file was missing, which is then made empty.
bool ReadPrivatePlist(const std::string& path, pf::CValue& out);
// Writes the value over the file: 0, or the platform's failure code (the
// old file is left whole).
int WritePrivatePlist(const std::string& path, const pf::CValue& value);
// Makes an empty file of mode 0600 when none is there.
void MakePrivateFileWhenMissing(const std::string& path);

// The stores' setters leave a value as it was when given none: clearing is
// setting "".
inline void SetTextWhenGiven(std::optional<std::u16string>& field, const std::optional<std::u16string>& value)
{
    if (value)
        field = value;
}
