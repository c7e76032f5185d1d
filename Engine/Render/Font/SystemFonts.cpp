#include "Engine/Render/Font/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>

#include "Engine/Base/Charset.h"

namespace {

// fontconfig hands out file and family names as bytes of the file system;
// they are widened the way the engine widens any file name.
CWideString Widen(const FcChar8* text)
{
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(reinterpret_cast<const char*>(text), kCodePageLocale));
    return wide ? CWideString(wide.get()) : CWideString();
}

} // namespace

int RegisterSystemFonts(SystemFontRegistrar registrar)
{
    if (registrar == nullptr) {
        return 0;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* fonts = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    int registered = 0;
    if (fonts != nullptr) {
        std::set<CWideString, CWideStringLess> seen;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            const CWideString name = Widen(family);
            if (name.IsEmpty() || !seen.insert(name).second) {
                continue;
            }
            registrar(name.GetString(), Widen(file).GetString());
            ++registered;
        }
        FcFontSetDestroy(fonts);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    return registered;
}

CWideString FindSystemFontFile(const char* family)
{
    CWideString path;
    if (family == nullptr) {
        return path;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern == nullptr) {
        return path;
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        path = Widen(file);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}
