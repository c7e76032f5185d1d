/*
 * Holds one account and three request texts in a single process-wide struct and moves the account
 * between that struct and its property list. Loading goes file to struct to the current store
 * login, so the login sees what the file held. The setters change memory alone, and
 * saveShucangUserName writes its arguments without touching memory, so a caller that wants both
 * has to call both.
 */
#include "Classes/Settings/SettingBookStoreShucang.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/Bundle.h"

namespace {

struct ShucangStore {
    SettingBookStoreShucang::Text user;
    SettingBookStoreShucang::Text password;
    SettingBookStoreShucang::Text searchShucangRequest;
    SettingBookStoreShucang::Text searchSubclassRequest;
    SettingBookStoreShucang::Text privateAuthorization;
};

// The struct is built on first use and handed out by reference, so each accessor works on the same
// values.
ShucangStore& ShucangValues()
{
    static ShucangStore values;
    return values;
}

std::string ShucangFilePath() { return ORGloble::getUserSettingDataPath() + "/" + SettingBookStoreShucang::kFileName; }

} // namespace

bool SettingBookStoreShucang::loadSettings()
{
    pf::CValue settings;
    const bool read = ReadPrivatePlist(ShucangFilePath(), settings);
    const size_t count = settings.ArrayItems() ? settings.Count() : 0;
    // A failed read, a root that is no array, a wrong length and a first element that is no
    // dictionary all end as a null account, so one test below covers them.
    const pf::CValue account = read && (count == 1 || count == 2) ? SettingElement(settings, 0) : pf::CValue();
    if (account.IsNull()) {
        // The login is left alone on this path, so the default text never becomes a user name
        // there.
        ShucangValues().user = pf::CBundle::Main().LocalizedString(u"STRING_SETTING_BOOKSTORE_DEFAULTCONTENT");
        return false;
    }
    // A missing "user" becomes "" instead of absent, which replaces whatever name was held before.
    ShucangValues().user = SettingTextOf(account.Get(u"user")).value_or(std::u16string());
    ShucangValues().password = getOriginalPassword(SettingTextOf(account.Get(u"password")));
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    // The login is filled after both values are decoded, so it receives the password as typed, not
    // its stored form.
    login.setUserName(ShucangValues().user);
    login.setUserPwd(ShucangValues().password);
    return true;
}

void SettingBookStoreShucang::saveSettings() {}

void SettingBookStoreShucang::saveShucangUserName(const Text& userName, const Text& userPwd)
{
    const pf::CValue account = pf::CValue::Dictionary();
    // The name is free text and may hold characters a property list cannot carry; the Base64
    // password is plain ASCII and needs no such pass.
    account.Set(u"user", pf::CValue::Text(StorableText(userName.value_or(std::u16string()))));
    account.Set(u"password", pf::CValue::Text(getPassword(userPwd)));
    // The array has one element, a length that loadSettings accepts.
    WritePrivatePlist(ShucangFilePath(), pf::CValue::Array({account}));
}

SettingBookStoreShucang::Text SettingBookStoreShucang::getSettingUser() { return ShucangValues().user; }
void SettingBookStoreShucang::setSettingUser(const Text& user) { SetTextWhenGiven(ShucangValues().user, user); }
SettingBookStoreShucang::Text SettingBookStoreShucang::getSettingPassword() { return ShucangValues().password; }
void SettingBookStoreShucang::setSettingPassword(const Text& password)
{
    SetTextWhenGiven(ShucangValues().password, password);
}
SettingBookStoreShucang::Text SettingBookStoreShucang::getSearchShucangRequest()
{
    return ShucangValues().searchShucangRequest;
}
void SettingBookStoreShucang::setSearchShucangRequest(const Text& request)
{
    SetTextWhenGiven(ShucangValues().searchShucangRequest, request);
}
SettingBookStoreShucang::Text SettingBookStoreShucang::getSearchSubclassRequest()
{
    return ShucangValues().searchSubclassRequest;
}
void SettingBookStoreShucang::setSearchSubclassRequest(const Text& request)
{
    SetTextWhenGiven(ShucangValues().searchSubclassRequest, request);
}
SettingBookStoreShucang::Text SettingBookStoreShucang::getPrivateAuthorization()
{
    return ShucangValues().privateAuthorization;
}
void SettingBookStoreShucang::setPrivateAuthorization(const Text& authorization)
{
    SetTextWhenGiven(ShucangValues().privateAuthorization, authorization);
}

std::u16string SettingBookStoreShucang::getPassword(const Text& password)
{
    return SettingOptionsDataOperation::getPassword(password);
}

std::u16string SettingBookStoreShucang::getOriginalPassword(const Text& stored)
{
    return SettingOptionsDataOperation::getOriginalPassword(stored);
}

// For user "ab" and password "c" the text "ab:c" is encoded, giving "Basic YWI6Yw==". Absent parts
// count as "", so the colon is there even with no account.
std::u16string SettingBookStoreShucang::basicAuthorization(const Text& user, const Text& password)
{
    // The password's stored form is the same Base64 of UTF-8 bytes.
    return u"Basic " + getPassword(user.value_or(std::u16string()) + u":" + password.value_or(std::u16string()));
}

// Resets the fields directly, because the setters ignore an absent value and could not empty them.
// The password keeps its value.
void SettingBookStoreShucang::releaseAllRecords()
{
    ShucangStore& values = ShucangValues();
    values.user.reset();
    values.searchShucangRequest.reset();
    values.searchSubclassRequest.reset();
    values.privateAuthorization.reset();
}
