/*
 * Stores secrets by service and account, either in a map or in a property list holding one
 * dictionary per service. The file variant keeps no copy in memory: each call takes the mutex,
 * prepares the folder and loads the file, and a change writes the whole list back. Holding the
 * mutex from load to save keeps two threads on one object from losing each other's changes.
 */
#include "Platform/System/Keychain.h"

#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pf {

int CMemoryKeychain::Store(const std::string& service, const std::string& account, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The key is a pair, not joined text, so ("a", "bc") and ("ab", "c") stay separate items.
    m_items[{service, account}] = value;
    return kOk;
}

std::optional<std::string> CMemoryKeychain::Read(const std::string& service, const std::string& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

int CMemoryKeychain::Delete(const std::string& service, const std::string& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.erase({service, account});
    return kOk;
}

CFileKeychain::CFileKeychain(std::string folder) : m_folder(std::move(folder)), m_file(m_folder + "/keychain.plist") {}

bool CFileKeychain::PrepareFolder()
{
    // Makes the last path component only, so a missing parent fails here. EEXIST goes on to the
    // checks below.
    if (mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test. The folder must also belong to the effective user.
    if (lstat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // A folder someone made wider than ours is tightened before any secret
    // goes in.
    if ((st.st_mode & 0777) != 0700 && chmod(m_folder.c_str(), 0700) != 0)
        return false;
    return true;
}

CValue CFileKeychain::Load()
{
    struct stat st {};
    // Tests the group and other bits: 0644 & 077 is 044, so the file is narrowed, while 0600 gives
    // 0 and is left alone.
    if (stat(m_file.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        chmod(m_file.c_str(), 0600);
    CValue items = ReadPlistFile(m_file);
    // With no file yet, or something else at its root, callers still get a dictionary they can use
    // without a check.
    if (items.Kind() != EValueKind::kDictionary)
        items = CValue::Dictionary();
    return items;
}

int CFileKeychain::Save(const CValue& items)
{
    // The folder keeps others out while the new file, made under the
    // process's mask, is not yet narrowed.
    const int result = WritePlistFile(items, m_file);
    if (result != kOk)
        return result;
    // Needed on every save, because the write puts a new file in place. If chmod fails the result
    // is kIOError although the new contents are already written.
    return chmod(m_file.c_str(), 0600) == 0 ? kOk : kIOError;
}

int CFileKeychain::Store(const std::string& service, const std::string& account, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!PrepareFolder())
        return kIOError;
    CValue items = Load();
    CValue entries = items.Get(FromUTF8(service));
    if (entries.Kind() != EValueKind::kDictionary) {
        entries = CValue::Dictionary();
        // Put into items before it is filled and not put back afterwards: this relies on copies of
        // a CValue sharing one dictionary, as does the removal in Delete.
        items.Set(FromUTF8(service), entries);
    }
    entries.Set(FromUTF8(account), CValue::TextUTF8(value));
    return Save(items);
}

std::optional<std::string> CFileKeychain::Read(const std::string& service, const std::string& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!PrepareFolder())
        return std::nullopt;
    const CValue value = Load().Get(FromUTF8(service)).Get(FromUTF8(account));
    if (!value.TextValue())
        return std::nullopt;
    return ToUTF8(*value.TextValue());
}

int CFileKeychain::Delete(const std::string& service, const std::string& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!PrepareFolder())
        return kIOError;
    CValue items = Load();
    const CValue entries = items.Get(FromUTF8(service));
    // Nothing removed means nothing to save, so the file is not rewritten.
    if (!entries.Remove(FromUTF8(account)))
        return kOk;
    // The service's last account takes its empty dictionary with it.
    if (entries.Count() == 0)
        items.Remove(FromUTF8(service));
    return Save(items);
}

} // namespace pf
