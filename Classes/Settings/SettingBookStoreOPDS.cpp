/*
 * Keeps one set of book store values for the whole process, reached through static methods. Only
 * the user goes to and from the settings file; the two search requests and the authorization live
 * in memory and are gone when the process ends. loadSettings replaces the user, so a value set
 * earlier but not saved is lost.
 */
#include "Classes/Settings/SettingBookStoreOPDS.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"
#include "Platform/Foundation/Bundle.h"

namespace {

struct OPDSStore {
    SettingBookStoreOPDS::Text user;
    SettingBookStoreOPDS::Text searchOPDSRequest;
    SettingBookStoreOPDS::Text searchSubclassRequest;
    SettingBookStoreOPDS::Text privateAuthorization;
};

// Made at the first call and shared by every method here; the reference lets callers change the
// values in place.
OPDSStore& OPDSValues()
{
    static OPDSStore values;
    return values;
}

std::string OPDSFilePath() { return ORGloble::getUserSettingDataPath() + "/" + SettingBookStoreOPDS::kFileName; }

} // namespace

bool SettingBookStoreOPDS::loadSettings()
{
    pf::CValue settings;
    // The file must hold an array with exactly one element. A failed read, another count or a null
    // element all lead to the localized default text and false.
    const pf::CValue account = ReadPrivatePlist(OPDSFilePath(), settings) && settings.Count() == 1
                                   ? SettingElement(settings, 0)
                                   : pf::CValue();
    if (account.IsNull()) {
        OPDSValues().user = pf::CBundle::Main().LocalizedString(u"STRING_SETTING_BOOKSTORE_DEFAULTCONTENT");
        return false;
    }
    // An account without a usable user gives an empty text, not the default one, and still counts
    // as loaded.
    OPDSValues().user = SettingTextOf(account.Get(u"user")).value_or(std::u16string());
    return true;
}

void SettingBookStoreOPDS::saveSettings()
{
    const pf::CValue account = pf::CValue::Dictionary();
    // A user that was never set is written as an empty text, so the key is present in the file.
    account.Set(u"user", pf::CValue::Text(StorableText(OPDSValues().user.value_or(std::u16string()))));
    WritePrivatePlist(OPDSFilePath(), pf::CValue::Array({account}));
}

SettingBookStoreOPDS::Text SettingBookStoreOPDS::getSettingUser() { return OPDSValues().user; }
void SettingBookStoreOPDS::setSettingUser(const Text& user) { SetTextWhenGiven(OPDSValues().user, user); }
SettingBookStoreOPDS::Text SettingBookStoreOPDS::getSearchOPDSRequest() { return OPDSValues().searchOPDSRequest; }
void SettingBookStoreOPDS::setSearchOPDSRequest(const Text& request)
{
    SetTextWhenGiven(OPDSValues().searchOPDSRequest, request);
}
SettingBookStoreOPDS::Text SettingBookStoreOPDS::getSearchSubclassRequest()
{
    return OPDSValues().searchSubclassRequest;
}
void SettingBookStoreOPDS::setSearchSubclassRequest(const Text& request)
{
    SetTextWhenGiven(OPDSValues().searchSubclassRequest, request);
}
SettingBookStoreOPDS::Text SettingBookStoreOPDS::getPrivateAuthorization() { return OPDSValues().privateAuthorization; }
void SettingBookStoreOPDS::setPrivateAuthorization(const Text& authorization)
{
    SetTextWhenGiven(OPDSValues().privateAuthorization, authorization);
}

// Puts all four values back to absent and leaves the file alone, so loadSettings can bring the
// saved user back.
void SettingBookStoreOPDS::releaseAllRecords() { OPDSValues() = OPDSStore(); }
