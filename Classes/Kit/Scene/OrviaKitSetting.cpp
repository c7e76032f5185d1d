/*
 * Takes the application's reading preferences and writes them into the shared CMKSettingData,
 * mostly one value per call and without checking ranges here. The two font setters go further:
 * they store the font and also register it with the engines through Register. The stored font
 * names and paths are what OrviaKit::initializeXEK reads when it starts the engines, so a font set
 * before that start is the one it uses. The database setter bypasses the settings and goes to
 * CMKDataBase.
 */
#include "Classes/Kit/Scene/OrviaKitSetting.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/VELM/VELMEngine.h"

namespace {

// Looked up anew on each call and not cached, because OrviaKit::destroy releases the shared
// settings and a kept pointer would go on writing to the old object.
std::shared_ptr<CMKSettingData> Settings() { return CMKSettingData::sharedSetting(); }

// Takes the engine function as a parameter, so one body serves the functions that share this
// signature. The wide copies live only for the call and must go back through the matching
// deallocWChar; the registrar's int result is not reported to the caller.
void Register(int (*registrar)(const wchar_t*, const wchar_t*), const std::u16string& name, const std::u16string& path)
{
    wchar_t* wideName = CMKDocEngine::allocWCharWithString(name);
    wchar_t* widePath = CMKDocEngine::allocWCharWithString(path);
    registrar(wideName, widePath);
    CMKDocEngine::deallocWChar(wideName);
    CMKDocEngine::deallocWChar(widePath);
}

} // namespace

void OrviaKitSetting::setViewScale(float scale) { Settings()->setDScale(scale); }
void OrviaKitSetting::setLineSpacing(float spacing) { Settings()->setLineSpace(spacing); }
void OrviaKitSetting::setParaSpacing(float spacing) { Settings()->setParaSpace(spacing); }
void OrviaKitSetting::setFirstLineIndent(float indent) { Settings()->setFirstLineIndent(indent); }
void OrviaKitSetting::setTextAlginType(int32_t type) { Settings()->setTextAlign(type); }
void OrviaKitSetting::setHyphenationLanguage(int32_t language) { Settings()->setNHyphenationLanguage(language); }
void OrviaKitSetting::setBlankLineStrategyType(int32_t type) { Settings()->setBlanklineStrategy(type); }

void OrviaKitSetting::setViewBoundryRect(const pf::CRect& rect)
{
    // One rectangle feeds two settings that have to agree. A rect at (10, 20) of size 300 by 400
    // is stored whole as the boundary, while the page size becomes 300 by 400 without the origin.
    const std::shared_ptr<CMKSettingData> settings = Settings();
    settings->setBoundryRect(rect);
    settings->setPageSize(rect.size);
}

void OrviaKitSetting::setViewLayout(int32_t layout) { Settings()->setViewLayoutType(layout); }
void OrviaKitSetting::setViewHorizontalEnabled(bool enabled) { Settings()->setBEnableHorizontalPage(enabled); }
void OrviaKitSetting::setViewVerticalEnabled(bool enabled) { Settings()->setBEnableVerticalPage(enabled); }
void OrviaKitSetting::setViewDirectionReverse(bool reverse) { Settings()->setBDirectionReverse(reverse); }
void OrviaKitSetting::setViewPressPageLeftEnabled(bool enabled) { Settings()->setBEnablePageLelf(enabled); }
void OrviaKitSetting::setAnimationType(int32_t type) { Settings()->setAnimationType(type); }
void OrviaKitSetting::setViewDegree(float degree) { Settings()->setViewDegree(degree); }
void OrviaKitSetting::setViewDegreeByGesture(bool enabled) { Settings()->setBEnableAjustLightDegreeByGesture(enabled); }

void OrviaKitSetting::setBackground(const OrviaKitViewBackground& background)
{
    // Every call replaces the whole group, so a background that differs only in its text color
    // must still carry the wanted image, stretch and night mode values.
    const std::shared_ptr<CMKSettingData> settings = Settings();
    settings->setBackgroundColor(background.bacgroundColor());
    settings->setTextColor(background.textColor());
    settings->setMapStyle(background.imageMapType());
    settings->setBackgroundImage(background.bacgroundImage());
    settings->setBStretch(background.isStretch());
    settings->setBNightMode(background.isNightMode());
}

void OrviaKitSetting::setPagesBreakEnable(bool enabled) { Settings()->setBEnablePagesBreak(enabled); }
void OrviaKitSetting::setPagesBreakInfo(std::optional<std::vector<int64_t>> pages)
{
    // No list (nullopt) and an empty list are different values and are handed on as such.
    Settings()->setPagesBreakInfo(std::move(pages));
}
void OrviaKitSetting::setCatalogFilePath(const std::u16string& folder) { Settings()->setDirectoryOfCatalog(folder); }
void OrviaKitSetting::setSelectTextImagePath(const std::u16string& path) { Settings()->setSelectTextImagePath(path); }
void OrviaKitSetting::setMagicGlassImagePath(const std::u16string& path)
{
    Settings()->setSelectMagicGlassImagePath(path);
}
void OrviaKitSetting::setHighlightStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style)
{
    Settings()->setHighlightStyle(std::move(style));
}
void OrviaKitSetting::setUnderlineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style)
{
    Settings()->setUnderlineStyle(std::move(style));
}
void OrviaKitSetting::setDeletelineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style)
{
    Settings()->setDeletelineStyle(std::move(style));
}
void OrviaKitSetting::setFreehandStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style)
{
    Settings()->setFreehandStyle(std::move(style));
}

void OrviaKitSetting::setGBKFont(const std::u16string& name, const std::optional<std::u16string>& path)
{
    // Without a path nothing changes and the earlier font stays. An empty path string is not the
    // same: it passes this test and is stored.
    if (!path)
        return;
    const std::shared_ptr<CMKSettingData> settings = Settings();
    settings->setDefaultGBFontFileName(name);
    settings->setDefaultGBFontFilePath(*path);
    // An empty name is stored with its path but registers nothing, since the engines are given
    // fonts by name.
    if (name.empty())
        return;
    // This font goes to two engine functions, whereas the one set by setAnsiFont goes to
    // XEKRegisterFont alone.
    Register(&XEKRegisterFont, name, *path);
    Register(&DPKSetSetting, name, *path);
}

void OrviaKitSetting::setAnsiFont(const std::u16string& name, const std::optional<std::u16string>& path)
{
    if (!path)
        return;
    const std::shared_ptr<CMKSettingData> settings = Settings();
    settings->setDefaultAnsiFontFileName(name);
    settings->setDefaultAnsiFontFilePath(*path);
    if (!name.empty())
        Register(&XEKRegisterFont, name, *path);
}

// Both pointers are passed on as given, null included.
void OrviaKitSetting::setDataBase(sqlite3* database, std::mutex* lock) { CMKDataBase::createDatabase(database, lock); }
