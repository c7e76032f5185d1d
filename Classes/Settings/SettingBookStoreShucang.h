// The account for the Shucang book-sharing site: user name and password
// ("shucangSetting.plist" in the settings folder holds the user and the
// Base64 form of the password, or "" when it is not to be remembered), the
// site's OpenSearch templates and the HTTP Basic Authorization value every
// Shucang request sends, the last three in memory only. Every setter
// ignores an absent value; clearing is setting "". The file is the user's
// alone (0600), written atomically and never logged. Main thread only.
#pragma once

#include <optional>
#include <string>

class SettingBookStoreShucang {
public:
    using Text = std::optional<std::u16string>;

    static constexpr const char* kFileName = "shucangSetting.plist";

    // Reads the account (a file of one or two elements; element 0 counts)
    // and hands user and password to the current store login. A missing or
    // damaged file, or one of another length: the user becomes the default
    // text, the password stays, false.
    static bool loadSettings();
    // Does nothing: the account is written by saveShucangUserName alone.
    static void saveSettings();
    // Writes [{"user": userName, "password": getPassword(userPwd)}].
    static void saveShucangUserName(const Text& userName, const Text& userPwd);

    static Text getSettingUser();
    static void setSettingUser(const Text& user);
    // The password as typed.
    static Text getSettingPassword();
    static void setSettingPassword(const Text& password);
    static Text getSearchShucangRequest();
    static void setSearchShucangRequest(const Text& request);
    static Text getSearchSubclassRequest();
    static void setSearchSubclassRequest(const Text& request);
    static Text getPrivateAuthorization();
    static void setPrivateAuthorization(const Text& authorization);

    // The stored form of a password: the Base64 text of its UTF-8 bytes;
    // "" for none.
    static std::u16string getPassword(const Text& password);
    // The password of a stored form; "" for none or a form that is no
    // Base64 of UTF-8 text.
    static std::u16string getOriginalPassword(const Text& stored);
    // The HTTP Basic value of an account: "Basic " and the Base64 text of
    // the UTF-8 bytes of "user:password".
    static std::u16string basicAuthorization(const Text& user, const Text& password);

    // Empties the templates, the Authorization value and the user.
    static void releaseAllRecords();
};
