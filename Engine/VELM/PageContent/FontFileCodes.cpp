// Renaming the codes of a font of an embedded font cluster.
#include <algorithm>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Font.h"

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKFontFileCodes;
constexpr int kNoFont = EngineResult::Location(kFile, 82);
constexpr int kNoCode = EngineResult::Location(kFile, 85);

bool CodeLess(const EFCPair& pair, uint32_t code) { return pair.first < code; }

} // namespace

int CXEKFontFile::RemapCode(int number, uint32_t oldCode, uint32_t newCode)
{
    Load();
    if (number < 1 || size_t(number) > m_fonts.size() || !m_fonts[size_t(number - 1)])
        return kNoFont;
    if (oldCode == newCode)
        return EngineResult::kOk;
    std::vector<EFCPair>& pairs = m_fonts[size_t(number - 1)]->pairs;
    auto found = std::lower_bound(pairs.begin(), pairs.end(), oldCode, CodeLess);
    if (found == pairs.end() || found->first != oldCode)
        return kNoCode;
    // The character's glyph moves with it: a pair the new code had before
    // goes, so the font keeps one pair per code and the old glyph is drawn
    // under the new code.
    const EFCPair moved{newCode, found->second};
    pairs.erase(found);
    auto place = std::lower_bound(pairs.begin(), pairs.end(), newCode, CodeLess);
    if (place != pairs.end() && place->first == newCode)
        *place = moved;
    else
        pairs.insert(place, moved);
    m_modified = true;
    return EngineResult::kOk;
}
