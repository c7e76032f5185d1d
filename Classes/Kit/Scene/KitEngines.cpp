#include "Classes/Kit/Scene/KitEngines.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/FontCatalog.h"

#include <memory>
#include <string>

namespace {

// Frees an engine string when it goes.
struct WideText {
    explicit WideText(const std::u16string& text) : text(CMKDocEngine::allocWCharWithString(text)) {}
    ~WideText() { CMKDocEngine::deallocWChar(text); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    wchar_t* text;
};

// Registration results are not looked at: a font the engine refuses is a
// font books fall back from.
void RegisterWith(int (*registrar)(const wchar_t*, const wchar_t*), const std::u16string& name,
                  const std::u16string& path)
{
    const WideText wideName(name);
    const WideText widePath(path);
    registrar(wideName.text, widePath.text);
}

// The system's fonts for the kit's engines (the VELM and PDF engines share
// one font registry), run when a book first asks it: the one fontconfig
// walk (families by name), the catalogue's PostScript names, and the
// interface fonts under the names their name tables give.
void RegisterVelmSystemFonts()
{
    RegisterSystemFontsShared();
    RegisterCatalogueFonts(&XEKRegisterFont);
    OrviaKit::registerUIFonts();
}

} // namespace

int CMKStartEngines(const CMKEngineStep* steps, size_t count, const char** failed)
{
    for (size_t i = 0; i < count; ++i) {
        const int status = steps[i].start();
        if (status == 0)
            continue;
        if (failed != nullptr)
            *failed = steps[i].name;
        while (i-- > 0)
            steps[i].stop();
        return status;
    }
    return 0;
}

bool CMKEngineStart::start(const CMKEngineStep* steps, size_t count, const std::function<void()>& beforeStart)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started)
        return true;
    if (beforeStart)
        beforeStart();
    const char* failed = "";
    const int status = CMKStartEngines(steps, count, &failed);
    if (status != 0) {
        pf::Log(pf::ELogLevel::kError, std::string("the kit's ") + failed + " engine does not start (code " +
                                           std::to_string(status) + "); no engine is left started");
        return false;
    }
    m_started = true;
    return true;
}

bool CMKEngineStart::stop(const std::function<void()>& stopAll)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_started)
        return true;
    const int open = CMKDocEngine::openDocumentCount();
    if (open > 0) {
        pf::Log(pf::ELogLevel::kWarning,
                "the kit keeps its engines started while " + std::to_string(open) + " of its books are open");
        return false;
    }
    m_started = false;
    if (stopAll)
        stopAll();
    return true;
}

bool CMKEngineStart::isStarted() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_started;
}

void CMKStopEngines(const CMKEngineStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        steps[i].stop();
}

void RegisterCatalogueFonts(int (*registrar)(const wchar_t* name, const wchar_t* path))
{
    for (const auto& [name, file] : pf::CFontCatalog::Shared().Names())
        if (!name.empty() && !file.empty())
            registrar(pf::ToWide(pf::FromUTF8(name)).c_str(), pf::ToWide(pf::FromUTF8(file)).c_str());
}

CMKKitEngines MakeKitEngines(const std::u16string& resourceFolder, const std::u16string& workingFolder,
                             const CMKDefaultFonts& fonts)
{
    auto folders = std::make_shared<std::pair<std::u16string, std::u16string>>(resourceFolder, workingFolder);
    auto defaults = std::make_shared<CMKDefaultFonts>(fonts);
    CMKKitEngines engines{{
        {"VELM",
         [folders, defaults] {
             const WideText resource(folders->first);
             const WideText working(folders->second);
             const int status = XEKInitialize(resource.text, working.text, nullptr);
             if (status != 0)
                 return status;
             RegisterWith(&XEKRegisterFont, defaults->ansiName, defaults->ansiPath);
             RegisterWith(&XEKRegisterFont, defaults->gbName, defaults->gbPath);
             XEKDeferFontRegistration(&RegisterVelmSystemFonts);
             return 0;
         },
         [] { XEKTerminate(); }},
        {"PDF",
         [folders] {
             const WideText resource(folders->first);
             const int status = DPKInit(resource.text);
             if (status != kDPKOk)
                 return status;
             // The PDF engine finds fonts in the registry the VELM engine
             // started: the default fonts are there, and the system's wait
             // there in the one source. Registering again or setting a
             // second source would run that source now, listing every
             // system font at each start (most of a PDF cover's process).
             return 0;
         },
         [] { DPKDestroy(); }},
        {"EPUB",
         [folders] {
             const WideText resource(folders->first);
             const WideText working(folders->second);
             const int status = InitEPKEngine(resource.text, working.text, nullptr);
             // The engine counts a failed start all the same.
             if (status != 0)
                 UninitEPKEngine();
             return status;
         },
         [] { UninitEPKEngine(); }},
    }};
    return engines;
}

void StopKitEngines()
{
    XEKTerminate();
    UninitEPKEngine();
    DPKDestroy();
}
