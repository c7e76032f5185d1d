#include "Classes/Kit/Scene/OrviaKit.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Core/StringBridge.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/KitFonts.h"
#include "Classes/Settings/ZFont.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"

#include <mutex>
#include <string>

namespace {

// The kit's one start of the engine set, held from its start to its stop,
// however often the application starts the kit.
struct KitEngineStart {
    std::mutex lock;
    bool held = false;
};

KitEngineStart& Engines()
{
    static KitEngineStart engines;
    return engines;
}

bool DefaultFontFileExists(const std::u16string& path)
{
    bool isFolder = false;
    return !path.empty() && pf::CFileManager::Exists(pf::ToUTF8(path), &isFolder) && !isFolder;
}

// The container's temporary folder, made when missing.
std::u16string TemporaryFolder()
{
    pf::CAppContainer container;
    std::string error;
    if (container.Open({}, &error) != 0)
        pf::Log(pf::ELogLevel::kWarning, "the kit's temporary folder cannot be made: " + error);
    const std::string tmp =
        container.Home().empty() ? pf::CAppContainer::ResolveHome({}) + "/tmp" : container.Temporary();
    return pf::FromUTF8(tmp);
}

// The name a family's face is registered under: its display name when its
// name table gives a Chinese or an English name and it is no symbol face.
std::u16string RegistrationName(const pf::CFont& font, const std::string& path)
{
    const std::shared_ptr<ZFont> record = ZFont::fontWithUIFont(&font, pf::FromUTF8(path));
    if (record && !record->isSymbol() && (record->hasChnFontInfo() || record->hasEngFontInfo())) {
        const ZFont::Text& name = record->displayName();
        if (name && !name->empty())
            return *name;
    }
    return pf::FromUTF8(font.PostScriptName());
}

} // namespace

std::u16string OrviaKit::version() { return u"OrviaKit v1.0.0"; }

bool OrviaKit::initialize()
{
    CMKSettingData::sharedSetting();
    return initializeXEK(CMKSettingData::kitResourceFolder(), TemporaryFolder());
}

bool OrviaKit::initializeXEK(const std::u16string& resourceFolder, const std::u16string& workingFolder)
{
    KitEngineStart& engines = Engines();
    std::lock_guard<std::mutex> guard(engines.lock);
    if (engines.held)
        return true;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const CMKDefaultFonts fonts{settings->defaultAnsiFontFileName(), settings->defaultAnsiFontFilePath(),
                                settings->defaultGBFontFileName(), settings->defaultGBFontFilePath()};
    // Only logged: the engines report their own failure when a book asks for
    // the font.
    if (!DefaultFontFileExists(fonts.ansiPath))
        pf::Log(pf::ELogLevel::kWarning, "ansiFont is not exist");
    if (!DefaultFontFileExists(fonts.gbPath))
        pf::Log(pf::ELogLevel::kWarning, "gbFont is not exist");
    wchar_t* resource = CMKStringBridge::allocWCharWithString(resourceFolder);
    wchar_t* working = CMKStringBridge::allocWCharWithString(workingFolder);
    const int status = EngineSetStart(resource, working);
    CMKStringBridge::deallocWChar(resource);
    CMKStringBridge::deallocWChar(working);
    if (status != 0) {
        pf::Log(pf::ELogLevel::kError,
                "the kit's engines do not start (code " + std::to_string(status) + "); no engine is left started");
        return false;
    }
    RegisterKitFonts(fonts);
    engines.held = true;
    return true;
}

void OrviaKit::registerUIFonts()
{
    const pf::CFontCatalog& catalogue = pf::CFontCatalog::Shared();
    const auto& names = catalogue.Names();
    for (const std::string& family : catalogue.FamilyNames()) {
        if (catalogue.FontNamesForFamily(family).empty())
            continue;
        const pf::CFont font = pf::CFont::Named(family, pf::CFont::kSystemFontSize);
        if (!font.IsKnownName())
            continue;
        const auto file = names.find(font.PostScriptName());
        if (font.PostScriptName().empty() || file == names.end() || file->second.empty())
            continue;
        const std::u16string name = RegistrationName(font, file->second);
        wchar_t* wideName = CMKStringBridge::allocWCharWithString(name);
        wchar_t* widePath = CMKStringBridge::allocWCharWithString(pf::FromUTF8(file->second));
        XEKRegisterFont(wideName, widePath);
        CMKStringBridge::deallocWChar(wideName);
        CMKStringBridge::deallocWChar(widePath);
    }
}

void OrviaKit::destroyXEK()
{
    KitEngineStart& engines = Engines();
    std::lock_guard<std::mutex> guard(engines.lock);
    if (!engines.held)
        return;
    engines.held = false;
    // A book of the kit still open keeps its engine's set-up: the set defers
    // that engine's stop to the book's end.
    EngineSetStop();
}

void OrviaKit::destroy()
{
    // The scenes still held close their books here, so that the engines
    // below may stop.
    CMKDirector::releaseSharedDirector();
    CMKSettingData::releaseSharedSetting();
    destroyXEK();
}

bool OrviaKit::isStarted()
{
    KitEngineStart& engines = Engines();
    std::lock_guard<std::mutex> guard(engines.lock);
    return engines.held;
}
