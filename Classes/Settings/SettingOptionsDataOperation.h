// The settings store's operation object: it holds one reading-settings
// model, writes the defaults into it, reads it from and writes it to
// "setting.plist" (Library/UserData/Setting, a property list of nine
// dictionaries under "Version" 11), keeps the library-store account in
// "orviaSetting.plist" beside it, and reads older layouts of the settings
// file for the launch's upgrade (SettingDataUpgrade).
//
// Both files hold a password in the clear or in Base64, so they are made
// readable by the user alone (0600; a wider existing file is narrowed when it
// is written) and their contents never go to the log. Every write is the
// platform's atomic write: a reader, or a process killed mid-write, sees the
// old whole file or the new one.
//
// What a file holds is taken as the kinds below expect: a value of another
// kind, or a real that is not finite, counts as absent, so damage never
// reaches the reading kit as a stray number; an absent brightness keeps its
// default rather than darkening the page to black.
//
// Main thread only.
#pragma once

#include "Classes/Settings/BookSettingData.h"
#include "Platform/Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

class SettingOptionsDataOperation {
public:
    // The version the settings file is written in.
    static constexpr int kSettingsVersion = 11;
    // The account file's name in the settings folder.
    static constexpr const char* kAccountFileName = "orviaSetting.plist";

    // A new model with the defaults.
    SettingOptionsDataOperation();

    // Never null.
    const std::shared_ptr<BookSettingData>& settingData() const { return m_settingData; }
    // Another model; null is ignored, so the operation always has one.
    void setSettingData(std::shared_ptr<BookSettingData> data);

    // The defaults written field by field into the existing sub-records, by
    // the device's kind (tablet or phone). Fields nothing sets are left as
    // they are: padColumnMode, strOrviaUser, strOrviaOrganization, the VELM
    // alignType, the TXT hyphenationLanguage, the widths of the highlight,
    // strike-through and underline lines and the styles of the highlight
    // and freehand lines. The file is not touched.
    void initSettings();

    // Reads the settings file into the model and returns it. A missing file
    // is made empty; a file that is no array leaves the model as it is. A
    // file of exactly eight elements (written before the custom colours
    // existed) gets the default custom colours appended and is written back
    // at once; the model's own custom colours stay.
    const std::shared_ptr<BookSettingData>& loadSettings();
    // Writes the whole model over the settings file: 0, or the platform's
    // failure code (the model stays as it was). The screens ignore it.
    int saveSettings();
    // The defaults, then saved; the result of the save.
    int resetSettings();
    // Called by the system settings after a reset; nothing is kept for it.
    void clearAllHistory();

    // The stored form of a font path: from the last "/Documents/" on, or
    // the whole path when it holds none; absent stays absent.
    static std::optional<std::u16string> getPathRelative(const std::optional<std::u16string>& path);
    // The application's Documents folder with the text appended as a path
    // component.
    static std::u16string getPathAbsoluted(std::u16string_view relative);
    // The stored form of a password: the Base64 text of its UTF-8 bytes
    // (padded, no line breaks); "" for an absent or empty password.
    static std::u16string getPassword(const std::optional<std::u16string>& password);
    // The password of a stored form; "" for an absent form, one that is no
    // Base64 or whose bytes are no UTF-8.
    static std::u16string getOriginalPassword(const std::optional<std::u16string>& stored);

    // Writes the account file: one dictionary of the organization, the user
    // name and the stored form of the password. 0 or the failure code.
    int saveOrviaUserSettings(const std::optional<std::u16string>& organization,
                              const std::optional<std::u16string>& userName,
                              const std::optional<std::u16string>& userPwd);
    // Reads the account file into the store's shared login record (host,
    // user name, password) when it holds exactly one element; a missing file
    // is made empty and changes nothing.
    void loadOrviaUerInfo();

    // The upgrade's readers. readVersion: the settings file's "Version" as a
    // plain number formatter writes it ("11" for 11 and 11.0), "1.0" for a
    // missing file (then made empty), none for a file that is no array or
    // has no "Version".
    std::optional<std::string> readVersion();
    // Reads the settings file by its older layout into the model: the
    // first-version keys from a one-element file, the chain of steps from a
    // longer one, nothing from a file that is no array.
    void updategrade();
    // The chain's steps, each running the one before it, then reading what
    // its layout added; absent elements are skipped.
    void loadSettingsForVer4(const pf::CValue& settings);
    void loadSettingsForVer5(const pf::CValue& settings);
    void loadSettingsForVer6(const pf::CValue& settings);
    void loadSettingsForVer7(const pf::CValue& settings);
    void loadSettingsForVer8(const pf::CValue& settings);
    void loadSettingsForVer9(const pf::CValue& settings);
    void loadSettingsForVer10(const pf::CValue& settings);
    void loadSettingsForVer11(const pf::CValue& settings);

    // The model in the file's layout: the nine-element array that
    // saveSettings writes.
    pf::CValue settingsArray() const;
    // Reads a current-layout array into the model, as loadSettings does
    // after reading the file; true when the array lacked the custom colours
    // and got the defaults appended (the caller writes it back then).
    bool readSettingsArray(const pf::CValue& settings);

    // The default custom colours as their element of the file.
    static pf::CValue defaultCustomColorElement();

private:
    std::shared_ptr<BookSettingData> m_settingData = std::make_shared<BookSettingData>();
};
