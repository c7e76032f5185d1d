// The shops the user added to the store list (library-store, Cloud-store and
// OPDS shops), kept in "CustomOnlineShop.plist" in the settings folder, and
// the library store's sign-in token, kept in memory only.
//
// The file is an array: element 0 a version record {"Version": 1}, then one
// dictionary per shop in display order with the keys below. A shop is known
// by its "Url": adding one whose "Url" is already listed replaces that entry
// in place. The list is read once, by the first operation that needs it, and
// every change writes the whole file through. The file holds Base64
// passwords: it is the user's alone (0600) and never logged; writes are
// atomic, and a failed one is not reported (the list in memory stays as
// changed).
//
// Every operation is on the one process-wide list. Main thread only.
#pragma once

#include "Classes/Settings/ShopInfo.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SettingCustomOnlineShop {
public:
    using Text = std::optional<std::u16string>;

    static constexpr const char* kFileName = "CustomOnlineShop.plist";
    // The keys of a shop entry.
    static constexpr std::u16string_view kType = u"Type";
    static constexpr std::u16string_view kUrl = u"Url";
    static constexpr std::u16string_view kServer = u"Server";
    static constexpr std::u16string_view kUser = u"User";
    static constexpr std::u16string_view kPassword = u"Password";
    static constexpr std::u16string_view kTitle = u"title";
    static constexpr std::u16string_view kImage = u"image";
    static constexpr std::u16string_view kDescription = u"description";

    // A shop entry of the eight keys (absent texts stored as "").
    static pf::CValue makeShop(int64_t type, const Text& url, const Text& server, const Text& user,
                               const Text& password, const Text& title, pf::CData image, const Text& description);

    // Reads the file into the list (made empty when there is none yet): false
    // when the file is missing, empty or no property-list array. Element 0 is
    // skipped whatever it holds; an element that is no dictionary is damage
    // and skipped too.
    static bool loadSettings();
    // Writes the version record and every shop over the file.
    static void saveSettings();

    static int getShopCount();
    // The entry's value at the index; none outside the list or when the
    // entry lacks it.
    static Text getShopTitle(int index);
    static Text getShopUrl(int index);
    static Text getShopServerId(int index);
    static Text getShopUser(int index);
    // The stored Base64 text.
    static Text getShopPwd(int index);
    // Image, title, description and type; server left empty. All empty
    // outside the list.
    static ShopInfo getShopInfo(int index);

    // Each replaces one value of the entry at the index, keeps the others
    // and saves; outside the list nothing changes and nothing is written.
    static void setShopUser(const Text& user, int index);
    // The Base64 text or "".
    static void setShopPwd(const Text& password, int index);
    // The entry rebuilt from its own "Type", "Url" and "User" and the
    // record's image, title, description and server.
    static void setShopInfo(const ShopInfo& info, int index);

    // Replaces the first entry of the same "Url" in place, else appends;
    // then saves. Something other than a dictionary is ignored.
    static void addShop(const pf::CValue& shop);
    static void deleteShopByIndex(int index);

    // The library store's token, for this process only.
    static void saveToken(const Text& token);
    // None until a token was saved in this process.
    static Text getToken();

    // The list's instance, or null before the first load.
    static SettingCustomOnlineShop* sharedInstance();
    // Forgets the instance, its list and token, as the end of the process
    // does (tests, and a front end that changes the container).
    static void releaseSharedInstance();

    const std::vector<pf::CValue>& arrayShops() const { return m_arrayShops; }
    const Text& token() const { return m_token; }

private:
    static SettingCustomOnlineShop& loaded();
    static std::string filePath();
    const pf::CValue* shopAt(int index) const;
    void replaceValue(int index, std::u16string_view key, const Text& value);

    std::vector<pf::CValue> m_arrayShops;
    Text m_token;
};
