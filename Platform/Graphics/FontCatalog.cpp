/*
 * Reads the font list of fontconfig into a sorted vector of faces and builds lookup maps over it;
 * separately, opens one font file through the engine's FreeType cache to copy raw tables and read
 * metrics. One map stores positions in the vector, so the vector must not be reordered or
 * shortened once the constructor has filled the maps. The file and index of a catalogue entry are
 * the arguments the opening call takes, which leads from a name to a face and on to its tables. An
 * open face returns its handle to the process-wide cache when it is destroyed.
 */
#include "Platform/Graphics/FontCatalog.h"

#include "Engine/Base/Charset.h"
#include "Engine/Render/Font/FontCache.h"

#include <fontconfig/fontconfig.h>

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <set>
#include <tuple>

namespace pf {

namespace {

// Reads value 0 of the property, so a face with several family names is filed under the first. The
// text belongs to the pattern and is copied out before the font set is destroyed; a missing
// property gives an empty string.
std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value != nullptr
               ? reinterpret_cast<const char*>(value)
               : std::string();
}

int IntegerOf(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

} // namespace

const CFontCatalog& CFontCatalog::Shared()
{
    // Built by the first caller; threads that arrive meanwhile wait for it, as the language
    // guarantees for local statics.
    static const CFontCatalog catalog;
    return catalog;
}

CFontCatalog::CFontCatalog()
{
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    // A pattern without properties matches every font. If an allocation failed, the set stays null
    // and the catalogue is empty.
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        CFontFaceInfo face;
        face.postScriptName = StringOf(font, FC_POSTSCRIPT_NAME);
        face.family = StringOf(font, FC_FAMILY);
        face.style = StringOf(font, FC_STYLE);
        face.file = StringOf(font, FC_FILE);
        face.index = IntegerOf(font, FC_INDEX, 0);
        face.weight = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
        face.italic = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        // A missing PostScript name is no reason to drop a face: it still makes its family known
        // below.
        if (face.file.empty() || face.family.empty()) {
            continue;
        }
        m_faces.push_back(std::move(face));
    }
    if (set != nullptr) {
        FcFontSetDestroy(set);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    // This order decides who wins a shared PostScript name, and it must be final before the loop
    // below records positions.
    std::sort(m_faces.begin(), m_faces.end(), [](const CFontFaceInfo& a, const CFontFaceInfo& b) {
        return std::tie(a.postScriptName, a.file, a.index) < std::tie(b.postScriptName, b.file, b.index);
    });
    std::map<std::string, std::set<std::string>> families;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        const CFontFaceInfo& face = m_faces[i];
        // Creates the family's entry before the name is tested, so a family whose faces have no
        // PostScript name is still listed, with no font names.
        std::set<std::string>& names = families[face.family];
        if (face.postScriptName.empty()) {
            continue;
        }
        names.insert(face.postScriptName);
        // An existing key is left alone: if a.ttf and b.ttf both give one name, both maps keep
        // a.ttf.
        if (m_byName.emplace(face.postScriptName, i).second) {
            m_names.emplace(face.postScriptName, face.file);
        }
    }
    for (auto& [family, names] : families) {
        m_families.emplace(family, std::vector<std::string>(names.begin(), names.end()));
    }
}

std::vector<std::string> CFontCatalog::FamilyNames() const
{
    std::vector<std::string> out;
    for (const auto& entry : m_families) {
        out.push_back(entry.first);
    }
    return out;
}

std::vector<std::string> CFontCatalog::FontNamesForFamily(const std::string& family) const
{
    auto found = m_families.find(family);
    return found == m_families.end() ? std::vector<std::string>() : found->second;
}

const CFontFaceInfo* CFontCatalog::FindFont(const std::string& postScriptName) const
{
    auto found = m_byName.find(postScriptName);
    return found == m_byName.end() ? nullptr : &m_faces[found->second];
}

bool CFontCatalog::HasFamily(const std::string& family) const { return m_families.count(family) != 0; }

// The face comes from the engine's process-wide font cache, whose one
// FreeType library every face read outside a document shares.
struct CFontFace::CState {
    FT_Face face = nullptr;

    ~CState() { CFontCache::Process().CloseFace(face); }
};

CFontFace::CFontFace(std::unique_ptr<CState> state) : m_state(std::move(state)) {}

CFontFace::~CFontFace() = default;

std::unique_ptr<CFontFace> CFontFace::Open(const std::string& file, int index)
{
    if (index < 0) {
        return nullptr;
    }
    // File names are widened as the engine widens any, and narrowed back
    // the same way when the face is opened.
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(file.c_str(), kCodePageLocale));
    // Created before the face is opened, so its destructor hands the face back on each later way
    // out.
    auto state = std::make_unique<CState>();
    state->face = wide != nullptr ? CFontCache::Process().OpenFaceOfFile(wide.get(), index) : nullptr;
    if (state->face == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<CFontFace>(new CFontFace(std::move(state)));
}

bool CFontFace::CopyTable(uint32_t tag, std::vector<uint8_t>* out) const
{
    // With a null buffer and length 0 FreeType just reports the table's size; the second call
    // fills a buffer of that size. The caller's vector is untouched on failure.
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(m_state->face, tag, 0, nullptr, &length) != 0 || length == 0) {
        return false;
    }
    std::vector<uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(m_state->face, tag, 0, bytes.data(), &length) != 0) {
        return false;
    }
    bytes.resize(length);
    *out = std::move(bytes);
    return true;
}

// The divisor that turns the metrics below into points: 1900 units at 2048 per em and 14 points
// give 1900 * 14 / 2048, about 13.
int CFontFace::UnitsPerEm() const { return m_state->face->units_per_EM; }

int CFontFace::Ascent() const { return m_state->face->ascender; }

int CFontFace::Descent() const { return m_state->face->descender; }

int CFontFace::LineHeight() const { return m_state->face->height; }

int CFontFace::CapHeight() const
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_state->face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, which would pass the test for 2 or
    // more.
    return os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2 ? os2->sCapHeight : 0;
}

int CFontFace::XHeight() const
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_state->face, FT_SFNT_OS2));
    return os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2 ? os2->sxHeight : 0;
}

} // namespace pf
