// The application's settings: a dictionary kept in a property list in the
// container's Library folder. Reads are typed (absent = none, 0 or NO);
// every change posts the defaults-changed notice on the changing thread;
// Synchronize writes the file at once (atomically). Thread-safe.
#pragma once

#include "Platform/Foundation/Value.h"

#include <mutex>
#include <string>

namespace pf {

class CNotificationCenter;

inline constexpr std::u16string_view kUserDefaultsDidChangeNotification = u"UserDefaultsDidChange";

class CUserDefaults {
public:
    // Loads path (a missing or damaged file starts empty); changes are
    // announced on center when given.
    explicit CUserDefaults(std::string path, CNotificationCenter* center = nullptr);

    CValue Object(std::u16string_view key) const;
    bool Bool(std::u16string_view key) const { return Object(key).AsBool(); }
    int64_t Integer(std::u16string_view key) const { return Object(key).AsInteger(); }
    double Real(std::u16string_view key) const { return Object(key).AsReal(); }
    // Text only when the stored value is text; empty otherwise.
    std::u16string Text(std::u16string_view key) const;

    // Stores a copy; a null value removes the key.
    void Set(std::u16string_view key, const CValue& value);
    void Remove(std::u16string_view key) { Set(key, CValue()); }

    // Writes the file now: 0, or the plist writer's status (the old file
    // stays whole on failure).
    int Synchronize();

private:
    std::string m_path;
    CNotificationCenter* m_center;
    mutable std::mutex m_mutex;
    CValue m_values;
};

} // namespace pf
