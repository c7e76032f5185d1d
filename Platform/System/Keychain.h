// Secret text stored under a service and an account. The system keyring is
// not reachable headless (it needs D-Bus), so the application keeps its
// items in a file of its own that only the user can read, or in memory.
#pragma once

#include "Platform/Foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pf {

class IKeychain {
public:
    virtual ~IKeychain() = default;
    // Stores the value, replacing an item of the same service and account.
    virtual int Store(const std::string& service, const std::string& account, const std::string& value) = 0;
    // No value when there is no such item (or it cannot be read).
    virtual std::optional<std::string> Read(const std::string& service, const std::string& account) = 0;
    // 0, also when there was no such item.
    virtual int Delete(const std::string& service, const std::string& account) = 0;
};

class CMemoryKeychain final : public IKeychain {
public:
    int Store(const std::string& service, const std::string& account, const std::string& value) override;
    std::optional<std::string> Read(const std::string& service, const std::string& account) override;
    int Delete(const std::string& service, const std::string& account) override;

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_items;
};

// One property list ("keychain.plist") in a folder of mode 0700, the file of
// mode 0600, replaced atomically on every change.
class CFileKeychain final : public IKeychain {
public:
    explicit CFileKeychain(std::string folder);
    int Store(const std::string& service, const std::string& account, const std::string& value) override;
    std::optional<std::string> Read(const std::string& service, const std::string& account) override;
    int Delete(const std::string& service, const std::string& account) override;
    const std::string& FilePath() const { return m_file; }

private:
    // The folder made or tightened to 0700; false when that fails.
    bool PrepareFolder();
    CValue Load();
    int Save(const CValue& items);

    std::mutex m_mutex;
    std::string m_folder;
    std::string m_file;
};

} // namespace pf
