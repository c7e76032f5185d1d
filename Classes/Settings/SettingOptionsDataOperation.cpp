/*
 * Fills the reading-settings model with defaults and converts font paths and passwords to and from
 * their stored forms. Construction runs initSettings, so the model holds usable values before
 * anything is loaded; resetSettings runs it again and saves. The account takes a separate path:
 * saveOrviaUserSettings writes it to its own file, and loadOrviaUerInfo reads it into the shared
 * login record, not into the model. getPassword and getOriginalPassword are the two ends of that
 * file's password form.
 */
#include "Classes/Settings/SettingOptionsDataOperation.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"
#include "Engine/Base/Crypto/Base64Codec.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <memory>

namespace {

void SetColor(Color& color, float r, float g, float b)
{
    color.colorR = r;
    color.colorG = g;
    color.colorB = b;
}

void SetCustomColor(CustomColor& color, float r, float g, float b, float brightness, float knobX, float knobY)
{
    color.colorR = r;
    color.colorG = g;
    color.colorB = b;
    color.brightness = brightness;
    color.knobX = knobX;
    color.knobY = knobY;
}

void ApplyCustomColorDefaults(CustomReadingColorData& custom)
{
    SetCustomColor(*custom.textColor, 1.0f, 1.0f, 1.0f, 1.0f, 122.5f, 122.5f);
    SetCustomColor(*custom.bgColor, 1.0f, 0.756863f, 0.564706f, 0.6f, 98.5f, 170.5f);
}

void ClearFont(DefaultFontSettingData& font)
{
    font.fontName.clear();
    font.fontPath.clear();
}

void ApplyGeneralDefaults(BookSettingData& data, bool tablet)
{
    data.readDirection = 0;
    data.horizontalGestureMode = 1;
    data.verticalGestureMode = 1;
    data.pressPageLeft = 0;
    data.pageLayoutMode = 1;
    data.readingThemeType = 1;
    data.columnMode = tablet ? 1 : 0;
    data.hyphenationLanguage = 1;
    data.turnPageMode = true;
}

void ApplyLineDefaults(BookSettingData& data)
{
    // Colour parts run from 0 to 1, so 239 of 255 is stored as about 0.937.
    SetColor(*data.highlightAnnotaionLine->lineColor, 1.0f, 239.0f / 255.0f, 113.0f / 255.0f);
    SetColor(*data.deleteAnnotationline->lineColor, 1.0f, 0, 0);
    data.deleteAnnotationline->lineStyle = 1;
    SetColor(*data.underAnnotationline->lineColor, 1.0f, 0, 0);
    data.underAnnotationline->lineStyle = 1;
    SetColor(*data.freehandAnnotationLine->lineColor, 1.0f, 0, 0);
    data.freehandAnnotationLine->lineWidth = 1.0f;
}

void ApplyFormatDefaults(BookSettingData& data, bool tablet)
{
    ClearFont(*data.velmData->defaultFontCn);
    ClearFont(*data.velmData->defaultFontEn);
    ClearFont(*data.txtData->defaultFont);
    ClearFont(*data.pdfData->defaultFont);
    ClearFont(*data.epubData->defaultFontCn);
    ClearFont(*data.epubData->defaultFontEn);

    data.txtData->alignType = 3;
    data.txtData->blankLineStrategy = 2;
    data.txtData->firstLineIndentId = 1;
    data.epubData->alignType = 4;
    data.epubData->firstLineIndentId = 1;

    data.velmData->displayFileName = false;
    data.pdfData->displayFileName = false;
    data.epubData->displayFileName = false;

    // The same spacing for every reflowed format, by the screen's size.
    const float lineSpacing = tablet ? 1.5f : 1.0f;
    const float paraSpacing = tablet ? 1.0f : 0.5f;
    data.velmData->lineSpacing = data.txtData->lineSpacing = data.epubData->lineSpacing = lineSpacing;
    data.velmData->paraSpacing = data.txtData->paraSpacing = data.epubData->paraSpacing = paraSpacing;
}

std::string AccountFilePath()
{
    return ORGloble::getUserSettingDataPath() + "/" + SettingOptionsDataOperation::kAccountFileName;
}

} // namespace

SettingOptionsDataOperation::SettingOptionsDataOperation() { initSettings(); }

// The model is shared, not copied: later changes by the caller show here too, while whoever took
// the earlier pointer keeps the former model.
void SettingOptionsDataOperation::setSettingData(std::shared_ptr<BookSettingData> data)
{
    if (data)
        m_settingData = std::move(data);
}

void SettingOptionsDataOperation::initSettings()
{
    // The defaults are written through the sub-record pointers without a null check, so a model
    // given to setSettingData must have its lines, formats, fonts and custom colours in place.
    BookSettingData& data = *m_settingData;
    const bool tablet = pf::CurrentDevice().IsTablet();
    ApplyGeneralDefaults(data, tablet);
    ApplyLineDefaults(data);
    ApplyFormatDefaults(data, tablet);

    // A reset therefore also drops the ID and password held in the model, leaving empty texts
    // rather than absent ones.
    data.orviaID = std::u16string();
    data.orviaPassword = std::u16string();
    data.syncBookmarks = data.syncAnnotations = data.syncNotes = data.syncFreelines = true;

    data.nightMode = false;
    data.light = 1.0f;
    data.showStatusBar = data.showVideoOutputBar = data.startHelpBar = false;
    data.screenRemainsLit = 0;
    data.lockReadingScreen = false;
    data.pageAnimation = tablet ? 0 : 1;

    ApplyCustomColorDefaults(*data.customReadingColor);
}

int SettingOptionsDataOperation::resetSettings()
{
    // The defaults are in the model before the save is tried; when it fails, the former values do
    // not come back, though the file still holds them.
    initSettings();
    return saveSettings();
}

void SettingOptionsDataOperation::clearAllHistory() {}

pf::CValue SettingOptionsDataOperation::defaultCustomColorElement()
{
    // A throwaway model supplies the element, so the live model's custom colours are neither read
    // nor changed.
    BookSettingData defaults;
    ApplyCustomColorDefaults(*defaults.customReadingColor);
    return SettingElementOf(defaults, 8);
}

std::optional<std::u16string> SettingOptionsDataOperation::getPathRelative(const std::optional<std::u16string>& path)
{
    if (!path)
        return std::nullopt;
    // The Documents folder moves between installations; what lies below it
    // is kept from the last "/Documents/" on, so a Documents folder inside
    // Documents keeps its own tail.
    const size_t at = path->rfind(u"/Documents/");
    if (at == std::u16string::npos)
        return path;
    // The leading slash of the match is kept: "/var/Documents/fonts/a.ttf" becomes
    // "/Documents/fonts/a.ttf".
    return path->substr(at);
}

std::u16string SettingOptionsDataOperation::getPathAbsoluted(std::u16string_view relative)
{
    // Leading slashes go so that exactly one joins the two parts: "//fonts/a.ttf" ends as
    // "/fonts/a.ttf" below the folder, and "/" alone gives the folder itself. This does not undo
    // getPathRelative, since a leading "/Documents/" stays as a component below the folder.
    while (!relative.empty() && relative.front() == u'/')
        relative.remove_prefix(1);
    std::u16string documents = pf::FromUTF8(ORGloble::getDocumentsPath());
    if (relative.empty())
        return documents;
    documents += u'/';
    documents += relative;
    return documents;
}

std::u16string SettingOptionsDataOperation::getPassword(const std::optional<std::u16string>& password)
{
    if (!password || password->empty())
        return {};
    // The password "abc" is the bytes 61 62 63 in hexadecimal and is stored as "YWJj".
    const std::string bytes = pf::ToUTF8(*password);
    char* text = nullptr;
    int length = 0;
    if (CBase64Codec().EncodeToBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), &text, &length) != 0 ||
        !text)
        return {};
    // Takes over the codec's buffer and frees it with delete[] on return, after the text has been
    // converted.
    const std::unique_ptr<char[]> owned(text);
    return pf::FromUTF8(std::string_view(text, static_cast<size_t>(length)));
}

std::u16string SettingOptionsDataOperation::getOriginalPassword(const std::optional<std::u16string>& stored)
{
    if (!stored || stored->empty())
        return {};
    // A Base64 text is ASCII: anything else is no stored password.
    std::string ascii;
    ascii.reserve(stored->size());
    for (const char16_t c : *stored) {
        // Without this check the cast below would cut U+0141 down to 0x41, the letter A, and a
        // foreign text could pass as Base64.
        if (c > 0x7F)
            return {};
        ascii.push_back(static_cast<char>(c));
    }
    unsigned char* bytes = nullptr;
    int length = 0;
    if (CBase64Codec().Decode(ascii.data(), static_cast<int>(ascii.size()), &bytes, &length) != 0 || !bytes)
        return {};
    const std::unique_ptr<unsigned char[]> owned(bytes);
    // Valid Base64 may still hold bytes that are no text: "/w==" decodes to the single byte FF,
    // which the strict conversion refuses, giving "".
    return pf::FromUTF8Strict(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)))
        .value_or(std::u16string());
}

int SettingOptionsDataOperation::saveOrviaUserSettings(const std::optional<std::u16string>& organization,
                                                       const std::optional<std::u16string>& userName,
                                                       const std::optional<std::u16string>& userPwd)
{
    const pf::CValue account = pf::CValue::Dictionary();
    account.Set(u"organization", pf::CValue::Text(StorableText(organization.value_or(std::u16string()))));
    account.Set(u"user", pf::CValue::Text(StorableText(userName.value_or(std::u16string()))));
    // Base64 text is plain ASCII, so it needs no StorableText; replacing characters before
    // encoding would change the password itself.
    account.Set(u"password", pf::CValue::Text(getPassword(userPwd)));
    // The dictionary is wrapped in an array because loadOrviaUerInfo accepts only an array of
    // exactly one element.
    return WritePrivatePlist(AccountFilePath(), pf::CValue::Array({account}));
}

void SettingOptionsDataOperation::loadOrviaUerInfo()
{
    const std::string path = AccountFilePath();
    pf::CValue accounts;
    if (!ReadPrivatePlist(path, accounts) || accounts.Count() != 1)
        return;
    const pf::CValue account = SettingElement(accounts, 0);
    // A single element that is no dictionary comes back null, and the login record keeps what it
    // had.
    if (account.IsNull())
        return;
    BookStoreLoadedUserInfo& info = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    // The organization becomes the record's host. A missing organization or user is passed on as
    // an absent text, whereas a missing password arrives as "".
    info.setHost(SettingTextOf(account.Get(u"organization")));
    info.setUserName(SettingTextOf(account.Get(u"user")));
    info.setUserPwd(getOriginalPassword(SettingTextOf(account.Get(u"password"))));
}
