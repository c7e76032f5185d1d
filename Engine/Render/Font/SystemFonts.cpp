#include "Engine/Render/Font/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Render/Font/FontRegistry.h"

namespace {

// fontconfig hands out file and family names as bytes of the file system;
// they are widened the way the engine widens any file name.
CWideString Widen(const FcChar8* text)
{
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(reinterpret_cast<const char*>(text), kCodePageLocale));
    return wide ? CWideString(wide.get()) : CWideString();
}

// How far a listed face is from the family's plain face: upright first, then
// the weight nearest regular, then the width nearest normal. A value the face
// does not state (or states as a range, as a variable font does) counts as
// plain.
struct Distance {
    int slanted;
    int weight;
    int width;
    bool operator<(const Distance& other) const
    {
        if (slanted != other.slanted) {
            return slanted < other.slanted;
        }
        if (weight != other.weight) {
            return weight < other.weight;
        }
        return width < other.width;
    }
};

Distance DistanceFromPlain(FcPattern* face)
{
    int slant = FC_SLANT_ROMAN;
    int weight = FC_WEIGHT_REGULAR;
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(face, FC_WIDTH, 0, &width);
    return {slant != FC_SLANT_ROMAN ? 1 : 0, std::abs(weight - FC_WEIGHT_REGULAR), std::abs(width - FC_WIDTH_NORMAL)};
}

} // namespace

namespace {

// Every family fontconfig lists, its plain face's file handed to the sink.
template <class Sink>
int ListSystemFonts(Sink&& sink)
{
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
    FcFontSet* fonts = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    int registered = 0;
    if (fonts != nullptr) {
        // fontconfig lists a family's files in no useful order (its bold
        // file often first): the name stands for the family's plain face, so
        // each family keeps the listed face nearest to it, the first of equals.
        struct Pick {
            CWideString file;
            Distance distance;
        };
        std::vector<CWideString> order;
        std::map<CWideString, Pick, CWideStringLess> picks;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            const CWideString name = Widen(family);
            if (name.IsEmpty()) {
                continue;
            }
            const Distance distance = DistanceFromPlain(fonts->fonts[i]);
            auto [it, added] = picks.try_emplace(name, Pick{Widen(file), distance});
            if (added) {
                order.push_back(name);
            } else if (distance < it->second.distance) {
                it->second = Pick{Widen(file), distance};
            }
        }
        for (const CWideString& name : order) {
            sink(name.GetString(), picks[name].file.GetString());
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

} // namespace

int RegisterSystemFonts(SystemFontRegistrar registrar)
{
    if (registrar == nullptr) {
        return 0;
    }
    return ListSystemFonts([registrar](const wchar_t* name, const wchar_t* path) { registrar(name, path); });
}

int RegisterSystemFonts(CFontRegistry* registry)
{
    if (registry == nullptr || !registry->ClaimSystemFonts()) {
        return 0;
    }
    return ListSystemFonts(
        [registry](const wchar_t* name, const wchar_t* path) { registry->RegisterFontFile(name, path); });
}

int RegisterSystemFontsShared() { return RegisterSystemFonts(GetSharedFontRegistry()); }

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

CWideString FindSystemFontFileForChar(uint32_t character)
{
    static std::mutex lock;
    static std::map<uint32_t, CWideString> found;
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto it = found.find(character);
        if (it != found.end()) {
            return it->second;
        }
    }
    CWideString path;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern != nullptr && wanted != nullptr && FcCharSetAddChar(wanted, character) &&
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The ranking puts faces covering the character first; the first is
        // checked, as a ranking of faces that all lack it still has one.
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        for (int i = 0; sorted != nullptr && i < sorted->nfont && path.IsEmpty(); ++i) {
            FcCharSet* covered = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &covered) == FcResultMatch &&
                FcCharSetHasChar(covered, character) &&
                FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                path = Widen(file);
            }
        }
        if (sorted != nullptr) {
            FcFontSetDestroy(sorted);
        }
    }
    if (wanted != nullptr) {
        FcCharSetDestroy(wanted);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    const std::lock_guard<std::mutex> hold(lock);
    found.emplace(character, path);
    return path;
}
