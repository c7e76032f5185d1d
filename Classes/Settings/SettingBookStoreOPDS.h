// What the store remembers for OPDS catalogues: a user name (the one value
// of "OPDSSetting.plist" in the settings folder), two OpenSearch request
// templates and the Authorization value of the private entry list, the
// last three in memory only. Every setter ignores an absent value. Main
// thread only.
#pragma once

#include <optional>
#include <string>

class SettingBookStoreOPDS {
public:
    using Text = std::optional<std::u16string>;

    static constexpr const char* kFileName = "OPDSSetting.plist";

    // True when the file holds exactly one element (its "user", "" when
    // missing); otherwise the user becomes the default text and false.
    static bool loadSettings();
    // Writes [{"user": user}].
    static void saveSettings();

    static Text getSettingUser();
    static void setSettingUser(const Text& user);
    static Text getSearchOPDSRequest();
    static void setSearchOPDSRequest(const Text& request);
    static Text getSearchSubclassRequest();
    static void setSearchSubclassRequest(const Text& request);
    static Text getPrivateAuthorization();
    static void setPrivateAuthorization(const Text& authorization);
    // Empties all four values.
    static void releaseAllRecords();
};
