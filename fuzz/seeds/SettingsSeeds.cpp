// The seeds of the reading settings' file target: the current layout as the
// settings model writes it, the first layout, an early layout of three
// elements, the eight elements before the custom colours, and the account
// file.
#include "fuzz/seeds/SeedFolder.h"

#include <string>

#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/PlistCodec.h"

namespace {

// Makes plist files for the settings target and adds them under labels to the caller's SeedFolder.
// A value goes through Written, which has pf::WritePlist fill a string and returns that text as
// bytes. The first two values come from one live settings object, and the others are built by hand
// as arrays of dictionaries holding a few keys.
Bytes Written(const pf::CValue& value)
{
    std::string out;
    pf::WritePlist(value, out);
    return Bytes(out.begin(), out.end());
}

} // namespace

void SettingsFileSeeds(SeedFolder& seeds)
{
    using pf::CValue;
    SettingOptionsDataOperation operation;
    // d refers to data reached through operation, so the two font fields and the password are set
    // before settingsArray() is called below.
    BookSettingData& d = *operation.settingData();
    d.velmData->defaultFontCn->fontName = u"Kai";
    d.velmData->defaultFontCn->fontPath = u"/home/reader/Documents/Resources/Fonts/Kai.ttf";
    d.orviaPassword = u"p\u00E4ss";
    const CValue current = operation.settingsArray();
    seeds.Add("current", Written(current));
    // Copies elements 0 to 7 of current in their order, which relies on settingsArray() giving at
    // least eight elements.
    CValue eight = CValue::Array();
    for (size_t i = 0; i < 8; ++i)
        eight.Append(current.At(i));
    seeds.Add("eight-elements", Written(eight));
    seeds.Add("first-layout", Written(CValue::Array({CValue::Dictionary({
                                  {u"ispagecurlAnimation", CValue::Integer(1)},
                                  {u"ispagepushAnimation", CValue::Integer(0)},
                                  {u"isnightmode", CValue::Boolean(true)},
                                  {u"lightdegree", CValue::Real(0.5)},
                              })})));
    seeds.Add(
        "fourth-layout",
        Written(CValue::Array(
            {CValue::Dictionary({{u"Version", CValue::Integer(4)}}),
             CValue::Dictionary({{u"PageAnimation", CValue::Integer(2)}, {u"LockScreen", CValue::Integer(1)}}),
             CValue::Dictionary({{u"DefaultFontPath_CN", CValue::Text(u"/Documents/Resources/Fonts/Song.ttc")}})})));
    seeds.Add("account", Written(CValue::Array({CValue::Dictionary({
                             {u"organization", CValue::Text(u"lib.example")},
                             {u"user", CValue::Text(u"reader")},
                             {u"password", CValue::Text(SettingOptionsDataOperation::getPassword(u"p\u00E4ss"))},
                         })})));
}
