/*
 * Holds the settings in memory behind one mutex, filled from the file at construction and written
 * back only by Synchronize. Values cross the lock as deep copies, so no caller shares an array
 * with the store.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlistCodec.h"

namespace pf {

CUserDefaults::CUserDefaults(std::string path, CNotificationCenter* center) : m_path(std::move(path)), m_center(center)
{
    CValue loaded = ReadPlistFile(m_path);
    // A root that is not a dictionary is replaced by an empty one, since Set on any other kind
    // stores nothing.
    m_values = loaded.DictionaryEntries() ? loaded : CValue::Dictionary();
}

CValue CUserDefaults::Object(std::u16string_view key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy: callers may change what they get without touching the store.
    return m_values.Get(key).Copy();
}

std::u16string CUserDefaults::Text(std::u16string_view key) const
{
    const CValue v = Object(key);
    const std::u16string* text = v.TextValue();
    return text ? *text : std::u16string();
}

void CUserDefaults::Set(std::u16string_view key, const CValue& value)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (value.IsNull())
            m_values.Remove(key);
        else
            m_values.Set(key, value.Copy());
    }
    // Outside the lock: observers may read the defaults.
    if (m_center)
        m_center->Post(std::u16string(kUserDefaultsDidChangeNotification), this);
}

int CUserDefaults::Synchronize()
{
    // Copied under the lock but written after it, so readers do not wait for the disk.
    CValue snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        snapshot = m_values.Copy();
    }
    return WritePlistFile(snapshot, m_path);
}

} // namespace pf
