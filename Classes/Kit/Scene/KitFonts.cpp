#include "Classes/Kit/Scene/KitFonts.h"

#include "Classes/Kit/Core/StringBridge.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/FontCatalog.h"

namespace {

// Frees an engine string when it goes.
struct WideText {
    explicit WideText(const std::u16string& text) : text(CMKStringBridge::allocWCharWithString(text)) {}
    ~WideText() { CMKStringBridge::deallocWChar(text); }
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

// Every font of the platform's font catalogue, under its PostScript name.
void RegisterCatalogueFonts(int (*registrar)(const wchar_t* name, const wchar_t* path))
{
    for (const auto& [name, file] : pf::CFontCatalog::Shared().Names())
        if (!name.empty() && !file.empty())
            registrar(pf::ToWide(pf::FromUTF8(name)).c_str(), pf::ToWide(pf::FromUTF8(file)).c_str());
}

// The system's fonts for the kit's engines, run when a book first asks it:
// the one fontconfig walk (families by name), the catalogue's PostScript
// names, and the interface fonts under the names their name tables give.
void RegisterVelmSystemFonts()
{
    RegisterSystemFontsShared();
    RegisterCatalogueFonts(&XEKRegisterFont);
    OrviaKit::registerUIFonts();
}

} // namespace

void RegisterKitFonts(const CMKDefaultFonts& fonts)
{
    // The PDF engine finds fonts in the registry the VELM engine holds: the
    // default fonts are there, and the system's wait there in the one
    // source. Registering again or setting a second source would run that
    // source now, listing every system font at each start (most of a PDF
    // cover's process).
    RegisterWith(&XEKRegisterFont, fonts.ansiName, fonts.ansiPath);
    RegisterWith(&XEKRegisterFont, fonts.gbName, fonts.gbPath);
    XEKDeferFontRegistration(&RegisterVelmSystemFonts);
}
