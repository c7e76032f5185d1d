#include "Platform/Graphics/Font.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/PangoLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace pf {

namespace {

// The face that covers CJK text whatever the family.
constexpr const char* kCjkFallbackFamily = "WenQuanYi Zen Hei";
constexpr const char* kSansFamily = "sans-serif";
constexpr const char* kSerifFamily = "serif";

struct PlatformName {
    const char* name;
    const char* family;
};

// Platform font names our configuration does not carry.
constexpr PlatformName kPlatformNames[] = {
    {"Helvetica", kSansFamily}, {"HelveticaNeue", kSansFamily}, {"Arial", kSansFamily},
    {"Georgia", kSerifFamily},  {"Times", kSerifFamily},
};

const char* PlatformFamily(const std::string& base)
{
    for (const PlatformName& row : kPlatformNames) {
        if (base == row.name) {
            return row.family;
        }
    }
    return nullptr;
}

// A face's metrics in its own units, read once per face for the process.
struct FaceMetrics {
    int unitsPerEm = 0;
    int ascent = 0;
    int descent = 0;
    int lineHeight = 0;
    int capHeight = 0;
    int xHeight = 0;
};

const FaceMetrics& MetricsOfFace(const std::string& file, int index)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, FaceMetrics> faces;
    std::lock_guard<std::mutex> lock(mutex);
    auto [entry, added] = faces.try_emplace({file, index});
    if (added) {
        if (auto face = CFontFace::Open(file, index); face != nullptr && face->UnitsPerEm() > 0) {
            entry->second = {face->UnitsPerEm(), face->Ascent(),    face->Descent(),
                             face->LineHeight(), face->CapHeight(), face->XHeight()};
        }
    }
    return entry->second;
}

bool LogUnknownOnce(const std::string& name)
{
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard<std::mutex> lock(mutex);
    return logged.insert(name).second;
}

} // namespace

struct CFont::CState {
    std::string name;
    double size = CFont::kSystemFontSize;
    std::string family; // as asked of the configuration
    bool bold = false;
    bool italic = false;
    bool known = true;
    std::string faceFamily;
    std::string postScriptName;
    std::string file;
    int index = 0; // of the face in its file
    // The fields above but the name and size are found once, on first use.
    mutable std::once_flag found;
    // Made when text is first laid out in the font, so that a font only
    // named (a label never drawn) does not load Pango.
    mutable std::once_flag described;
    mutable PangoFontDescription* description = nullptr;

    CState() = default;
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;
    ~CState()
    {
        if (description != nullptr) {
            PangoLibrary().pango_font_description_free(description);
        }
    }

    // The face fontconfig matches for the family, weight and slant.
    void Resolve()
    {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match != nullptr) {
            FcChar8* value = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
                faceFamily = reinterpret_cast<const char*>(value);
            }
            if (FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch) {
                postScriptName = reinterpret_cast<const char*>(value);
            }
            if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
                file = reinterpret_cast<const char*>(value);
            }
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
                index = 0;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }

    // The family, weight and slant the name stands for, then the face they
    // match. Made the first time anything but the name and size is asked
    // for: the catalogue and the configuration are read at the first font a
    // process uses, not at the first one a view names.
    void Ensure() const
    {
        std::call_once(found, [this] {
            // Not const once made: only the first caller writes, before any
            // reader passes the flag.
            auto& self = const_cast<CState&>(*this);
            self.FindFamily();
            self.Resolve();
        });
    }

    void FindFamily()
    {
        const CFontCatalog& catalog = CFontCatalog::Shared();
        if (const CFontFaceInfo* face = catalog.FindFont(name)) {
            family = face->family;
            bold = face->weight >= FC_WEIGHT_BOLD;
            italic = face->italic;
        } else if (catalog.HasFamily(name)) {
            family = name;
        } else {
            const size_t dash = name.find('-');
            const std::string base = name.substr(0, dash);
            const std::string variant = dash == std::string::npos ? std::string() : name.substr(dash + 1);
            if (const char* platform = PlatformFamily(base)) {
                family = platform;
                bold = variant.find("Bold") != std::string::npos;
                italic = variant.find("Italic") != std::string::npos || variant.find("Oblique") != std::string::npos;
            } else {
                family = kSansFamily;
                known = false;
                if (LogUnknownOnce(name)) {
                    Log(ELogLevel::kWarning, "font \"" + name + "\" not found; the system font is used");
                }
            }
        }
    }

    // The description the layout asks for.
    const PangoFontDescription* Describe() const
    {
        Ensure();
        std::call_once(described, [this] {
            const CPangoLibrary& pango = PangoLibrary();
            PangoFontDescription* made = pango.pango_font_description_new();
            // The layout asks for the face matched above by its family name,
            // not for the name asked for: a generic family ("sans-serif")
            // reaches its faces only through the configuration's aliases,
            // which usually bind weakly, so the CJK fallback named beside it
            // would win over them and draw Latin text too.
            const std::string families = (faceFamily.empty() ? family : faceFamily) + "," + kCjkFallbackFamily;
            pango.pango_font_description_set_family(made, families.c_str());
            pango.pango_font_description_set_weight(made, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango.pango_font_description_set_style(made, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            // One point is one unit of user space.
            pango.pango_font_description_set_absolute_size(made, size * PANGO_SCALE);
            description = made;
        });
        return description;
    }
};

CFont::CFont() : CFont(SystemFont(kSystemFontSize)) {}

CFont::CFont(std::shared_ptr<const CState> state) : m_state(std::move(state)) {}

CFont CFont::Named(const std::string& name, double size)
{
    size = std::isfinite(size) && size > 0 ? size : kSystemFontSize;
    // A font's state never changes once resolved, and the catalogue and the
    // configuration are read once a process: the same name and size resolve
    // to the same face every time, so the match is made once. Views ask for
    // their fonts as they are made, a fontconfig match each (a shelf of books
    // asked for hundreds). Bounded, since sizes come from callers.
    constexpr size_t kMaxResolved = 256;
    static std::mutex resolvedMutex;
    static std::map<std::pair<std::string, double>, std::shared_ptr<const CState>> resolved;
    auto key = std::make_pair(name, size);
    {
        std::lock_guard<std::mutex> lock(resolvedMutex);
        if (auto found = resolved.find(key); found != resolved.end())
            return CFont(found->second);
    }
    auto state = std::make_shared<CState>();
    state->name = name;
    state->size = size;
    std::shared_ptr<const CState> made = std::move(state);
    std::lock_guard<std::mutex> lock(resolvedMutex);
    if (resolved.size() >= kMaxResolved)
        resolved.clear();
    resolved.emplace(std::move(key), made);
    return CFont(std::move(made));
}

CFont CFont::SystemFont(double size) { return Named("Helvetica", size); }

CFont CFont::BoldSystemFont(double size) { return Named("Helvetica-Bold", size); }

const std::string& CFont::Name() const { return m_state->name; }
double CFont::PointSize() const { return m_state->size; }
bool CFont::IsBold() const
{
    m_state->Ensure();
    return m_state->bold;
}
bool CFont::IsItalic() const
{
    m_state->Ensure();
    return m_state->italic;
}
const std::string& CFont::FamilyName() const
{
    m_state->Ensure();
    return m_state->faceFamily;
}
const std::string& CFont::PostScriptName() const
{
    m_state->Ensure();
    return m_state->postScriptName;
}
const std::string& CFont::FileName() const
{
    m_state->Ensure();
    return m_state->file;
}
bool CFont::IsKnownName() const
{
    m_state->Ensure();
    return m_state->known;
}

namespace {

// A measure of the face (picked from its metrics, in its units) in points
// at the size; 0 for a face that cannot be read.
template <typename Pick>
double InPoints(const std::string& file, int index, double size, Pick pick)
{
    const FaceMetrics& m = MetricsOfFace(file, index);
    return m.unitsPerEm > 0 ? pick(m) * size / m.unitsPerEm : 0;
}

} // namespace

double CFont::Ascender() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size, [](const FaceMetrics& m) { return m.ascent; });
}

double CFont::Descender() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size, [](const FaceMetrics& m) { return m.descent; });
}

double CFont::LineHeight() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size,
                    [](const FaceMetrics& m) { return std::max(m.lineHeight, m.ascent - m.descent); });
}

double CFont::Leading() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size,
                    [](const FaceMetrics& m) { return std::max(m.lineHeight - (m.ascent - m.descent), 0); });
}

double CFont::CapHeight() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size, [](const FaceMetrics& m) { return m.capHeight; });
}

double CFont::XHeight() const
{
    m_state->Ensure();
    return InPoints(m_state->file, m_state->index, m_state->size, [](const FaceMetrics& m) { return m.xHeight; });
}

CFont CFont::WithSize(double size) const { return Named(m_state->name, size); }

const PangoFontDescription* CFont::Description() const { return m_state->Describe(); }

} // namespace pf
