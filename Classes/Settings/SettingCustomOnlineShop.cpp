/*
 * Keeps the user's shops as a list of dictionaries in one lazily created instance and writes the
 * whole list after each change. The static operations reach the instance through loaded(), which
 * reads the file the first time, then look the entry up with shopAt, whose null result stands for
 * an index outside the list. Changed entries are built as new dictionaries and put in the old
 * one's slot. The token shares the instance but is not part of what is saved.
 */
#include "Classes/Settings/SettingCustomOnlineShop.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"

namespace {

// Written into element 0 on each save; loading does not compare it.
constexpr int64_t kShopFileVersion = 1;

// A pointer rather than a plain static object, so that "not loaded yet" can be told from "loaded
// and empty" and the instance can be dropped again.
std::unique_ptr<SettingCustomOnlineShop>& Instance()
{
    static std::unique_ptr<SettingCustomOnlineShop> instance;
    return instance;
}

pf::CValue TextValue(const std::optional<std::u16string>& text)
{
    return pf::CValue::Text(StorableText(text.value_or(std::u16string())));
}

// A copy of the entry whose texts the file can carry: one character XML
// cannot hold would otherwise fail every later save of the whole list.
pf::CValue StorableEntry(const pf::CValue& shop)
{
    // The replacement is done on a copy, so the entry in memory keeps its original texts and the
    // file alone holds the replaced ones.
    const pf::CValue copy = shop.Copy();
    // Covers the texts directly inside the entry; its number and image values pass through
    // unchanged.
    if (pf::CDictionary* entries = copy.DictionaryEntries()) {
        for (auto& [key, value] : *entries) {
            if (const std::u16string* text = value.TextValue())
                value = pf::CValue::Text(StorableText(*text));
        }
    }
    return copy;
}

} // namespace

pf::CValue SettingCustomOnlineShop::makeShop(int64_t type, const Text& url, const Text& server, const Text& user,
                                             const Text& password, const Text& title, pf::CData image,
                                             const Text& description)
{
    // The value itself is const, but the dictionary it refers to can still be filled through Set.
    const pf::CValue shop = pf::CValue::Dictionary();
    shop.Set(kType, pf::CValue::Integer(type));
    shop.Set(kUrl, TextValue(url));
    shop.Set(kServer, TextValue(server));
    shop.Set(kUser, TextValue(user));
    shop.Set(kPassword, TextValue(password));
    shop.Set(kTitle, TextValue(title));
    shop.Set(kImage, pf::CValue::Data(std::move(image)));
    shop.Set(kDescription, TextValue(description));
    return shop;
}

std::string SettingCustomOnlineShop::filePath() { return ORGloble::getUserSettingDataPath() + "/" + kFileName; }

SettingCustomOnlineShop* SettingCustomOnlineShop::sharedInstance() { return Instance().get(); }

// After this the next call of loaded() reads the file again, and pointers or references into the
// old list are no longer valid.
void SettingCustomOnlineShop::releaseSharedInstance() { Instance().reset(); }

// The dereference relies on loadSettings making the instance even when it returns false.
SettingCustomOnlineShop& SettingCustomOnlineShop::loaded()
{
    if (!Instance())
        loadSettings();
    return *Instance();
}

bool SettingCustomOnlineShop::loadSettings()
{
    pf::CValue shops;
    const bool existed = ReadPrivatePlist(filePath(), shops);
    // Made before the result is checked, so that a first start without a file still has an empty
    // list to add to. When an instance already exists, a failed read leaves its list as it was.
    if (!Instance())
        Instance() = std::make_unique<SettingCustomOnlineShop>();
    if (!existed || !shops.ArrayItems())
        return false;
    // A second load reads the file again rather than listing every shop twice.
    std::vector<pf::CValue>& list = Instance()->m_arrayShops;
    list.clear();
    // File element i normally becomes shop i - 1, but skipped damage closes the gap: version, A, a
    // text, B load as A at 0 and B at 1.
    for (size_t i = 1; i < shops.Count(); ++i) {
        const pf::CValue shop = shops.At(i);
        if (shop.DictionaryEntries())
            list.push_back(shop);
    }
    return true;
}

void SettingCustomOnlineShop::saveSettings()
{
    // Going through loaded() means that a save before any load first reads the shops in the file,
    // which would otherwise be overwritten by an empty list.
    const SettingCustomOnlineShop& list = loaded();
    const pf::CValue shops = pf::CValue::Array();
    const pf::CValue version = pf::CValue::Dictionary();
    version.Set(u"Version", pf::CValue::Integer(kShopFileVersion));
    shops.Append(version);
    for (const pf::CValue& shop : list.m_arrayShops)
        shops.Append(StorableEntry(shop));
    WritePrivatePlist(filePath(), shops);
}

int SettingCustomOnlineShop::getShopCount() { return static_cast<int>(loaded().m_arrayShops.size()); }

// The pointer refers into the vector, so it must not be used after an entry is added or removed.
// For three shops, 0 to 2 are valid, and -1 and 3 both give null.
const pf::CValue* SettingCustomOnlineShop::shopAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrayShops.size())
        return nullptr;
    return &m_arrayShops[static_cast<size_t>(index)];
}

namespace {

// Passes a null shop through as no text, so the getters need no index check of their own. A value
// that is not text also reads as none.
std::optional<std::u16string> ShopText(const pf::CValue* shop, std::u16string_view key)
{
    return shop ? SettingTextOf(shop->Get(key)) : std::nullopt;
}

} // namespace

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getShopTitle(int index)
{
    return ShopText(loaded().shopAt(index), kTitle);
}

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getShopUrl(int index)
{
    return ShopText(loaded().shopAt(index), kUrl);
}

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getShopServerId(int index)
{
    return ShopText(loaded().shopAt(index), kServer);
}

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getShopUser(int index)
{
    return ShopText(loaded().shopAt(index), kUser);
}

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getShopPwd(int index)
{
    return ShopText(loaded().shopAt(index), kPassword);
}

ShopInfo SettingCustomOnlineShop::getShopInfo(int index)
{
    ShopInfo info;
    const pf::CValue* shop = loaded().shopAt(index);
    if (!shop)
        return info;
    // An image value of another kind leaves the image absent.
    if (const pf::CData* image = shop->Get(kImage).DataBytes())
        info.image = *image;
    info.title = ShopText(shop, kTitle);
    info.description = ShopText(shop, kDescription);
    const pf::CValue type = shop->Get(kType);
    // Without an integer here the type keeps what a new ShopInfo starts with.
    if (type.Kind() == pf::EValueKind::kInteger)
        info.type = type.AsInteger();
    return info;
}

void SettingCustomOnlineShop::replaceValue(int index, std::u16string_view key, const Text& value)
{
    const pf::CValue* old = shopAt(index);
    if (!old)
        return;
    // A new entry, so that a caller holding the old one keeps what it read.
    const pf::CValue shop = old->Copy();
    shop.Set(key, TextValue(value));
    // The slot is changed before saving, since saveSettings writes what the list holds at that
    // moment.
    m_arrayShops[static_cast<size_t>(index)] = shop;
    saveSettings();
}

void SettingCustomOnlineShop::setShopUser(const Text& user, int index) { loaded().replaceValue(index, kUser, user); }

void SettingCustomOnlineShop::setShopPwd(const Text& password, int index)
{
    loaded().replaceValue(index, kPassword, password);
}

// Address, user and password come from the old entry, the rest from the record; the record's own
// type is not used. Because the entry is rebuilt, a key outside the eight does not survive, and an
// absent image becomes empty data instead of keeping the old one.
void SettingCustomOnlineShop::setShopInfo(const ShopInfo& info, int index)
{
    SettingCustomOnlineShop& list = loaded();
    const pf::CValue* old = list.shopAt(index);
    if (!old)
        return;
    const pf::CValue type = old->Get(kType);
    pf::CValue shop =
        makeShop(0, SettingTextOf(old->Get(kUrl)), info.server, SettingTextOf(old->Get(kUser)),
                 SettingTextOf(old->Get(kPassword)), info.title, info.image.value_or(pf::CData()), info.description);
    // The 0 given to makeShop is a placeholder: the old type value is put back as it was, whatever
    // its kind, and 0 stays only when there was none.
    shop.Set(kType, type.IsNull() ? pf::CValue::Integer(0) : type);
    list.m_arrayShops[static_cast<size_t>(index)] = shop;
    saveSettings();
}

void SettingCustomOnlineShop::addShop(const pf::CValue& shop)
{
    if (!shop.DictionaryEntries())
        return;
    SettingCustomOnlineShop& list = loaded();
    // The list keeps its own copy: the caller's dictionary stays the caller's.
    const pf::CValue kept = shop.Copy();
    const pf::CValue url = kept.Get(kUrl);
    bool replaced = false;
    // Stops at the first match. Adding B to A, B, C changes index 1 and leaves the count at 3, so
    // indexes held by a caller still fit.
    for (pf::CValue& entry : list.m_arrayShops) {
        if (entry.Get(kUrl) == url) {
            entry = kept;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        list.m_arrayShops.push_back(kept);
    saveSettings();
}

void SettingCustomOnlineShop::deleteShopByIndex(int index)
{
    SettingCustomOnlineShop& list = loaded();
    // The check must come first, as erasing outside the vector is undefined. Later shops move down
    // by one index.
    if (!list.shopAt(index))
        return;
    list.m_arrayShops.erase(list.m_arrayShops.begin() + index);
    saveSettings();
}

// Makes the instance if needed, so the token has a place to live. A repeated loadSettings refills
// the list but leaves the token.
void SettingCustomOnlineShop::saveToken(const Text& token) { loaded().m_token = token; }

SettingCustomOnlineShop::Text SettingCustomOnlineShop::getToken()
{
    // Does not load the file: without an instance no token can have been saved.
    return Instance() ? Instance()->m_token : std::nullopt;
}
