// The reference side of the shop-list pairs: libplist building the store
// list's file as SettingCustomOnlineShop keeps it (a version record, then
// one eight-key dictionary per shop with its logo as data) and putting it
// in place by write-aside-and-rename.
#pragma once

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FoundationResult.h"

#include <plist/plist.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts are borrowed, not copied: the pair times the list's making.
struct RefShopFields {
    uint64_t type = 0;
    const char* url = "";
    const char* server = "";
    const char* user = "";
    const char* password = "";
    const char* title = "";
    const char* description = "";
    std::string_view image;
};

inline plist_t RefShopEntry(const RefShopFields& shop)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Type", plist_new_uint(shop.type));
    plist_dict_set_item(dict, "Url", plist_new_string(shop.url));
    plist_dict_set_item(dict, "Server", plist_new_string(shop.server));
    plist_dict_set_item(dict, "User", plist_new_string(shop.user));
    plist_dict_set_item(dict, "Password", plist_new_string(shop.password));
    plist_dict_set_item(dict, "title", plist_new_string(shop.title));
    plist_dict_set_item(dict, "image", plist_new_data(shop.image.data(), shop.image.size()));
    plist_dict_set_item(dict, "description", plist_new_string(shop.description));
    return dict;
}

// The whole file after an add: the version record and every shop so far.
inline int WriteRefShopList(const std::vector<plist_t>& kept, const std::string& path)
{
    plist_t root = plist_new_array();
    plist_t version = plist_new_dict();
    plist_dict_set_item(version, "Version", plist_new_uint(1));
    plist_array_append_item(root, version);
    for (plist_t entry : kept)
        plist_array_append_item(root, plist_copy(entry));
    char* xml = nullptr;
    uint32_t size = 0;
    plist_to_xml(root, &xml, &size);
    plist_free(root);
    if (!xml)
        return pf::kIOError;
    const int result = pf::WriteFileAtomically(path, std::string_view(xml, size));
    plist_to_xml_free(xml);
    return result;
}
