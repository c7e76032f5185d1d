// The font library's view of the font being subset, asked for characters the
// font's own Windows character maps do not give. The face comes from a font
// cache of its own, made when the first such character is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CFontCache;
struct FT_FaceRec_;

class CSubsetFace {
public:
    CSubsetFace();
    ~CSubsetFace();
    CSubsetFace(const CSubsetFace&) = delete;
    CSubsetFace& operator=(const CSubsetFace&) = delete;

    // Opens a face on the font bytes (which must outlive the face); a failure
    // only leaves the fallback without answers.
    void Open(const uint8_t* data, size_t size, int faceIndex);
    void Close();
    // The glyph of a character by the font library's charmaps, 0 when none:
    // first every Unicode charmap, then every charmap with a code derived
    // from the character.
    uint32_t Lookup(uint32_t character);

private:
    std::unique_ptr<CFontCache> m_cache;
    FT_FaceRec_* m_face = nullptr;
};
