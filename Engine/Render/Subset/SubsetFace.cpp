/*
 * Answers character lookups through FreeType. Open replaces any earlier face but reuses the font
 * cache, and Lookup returns 0 while no face is open.
 */
#include "Engine/Render/Subset/SubsetFace.h"

#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Font/FontCache.h"

// Defined here, as is the destructor, because the unique_ptr member needs the complete CFontCache
// type.
CSubsetFace::CSubsetFace() = default;

CSubsetFace::~CSubsetFace() { Close(); }

void CSubsetFace::Open(const uint8_t* data, size_t size, int faceIndex)
{
    Close();
    if (!data || size == 0 || faceIndex < 0)
        return;
    if (!m_cache) {
        m_cache.reset(new (std::nothrow) CFontCache);
        if (!m_cache)
            return;
        m_cache->InitFreeType();
    }
    m_face = m_cache->OpenFaceOfProgram(data, size, faceIndex);
}

void CSubsetFace::Close()
{
    // A face exists only once m_cache does, so no null test is needed. The destructor body runs
    // this before m_cache is destroyed.
    if (m_face)
        m_cache->CloseFace(m_face);
    m_face = nullptr;
}

uint32_t CSubsetFace::Lookup(uint32_t character)
{
    if (!m_face)
        return 0;
    for (int i = 0; i < m_face->num_charmaps; ++i) {
        if (m_face->charmaps[i]->encoding != FT_ENCODING_UNICODE || FT_Set_Charmap(m_face, m_face->charmaps[i]) != 0)
            continue;
        if (FT_UInt glyph = FT_Get_Char_Index(m_face, character))
            return glyph;
    }
    // Byte-oriented maps: a single byte as it is; a wider code with its two
    // low bytes swapped, the swap applied again for each further charmap.
    uint32_t code = character;
    for (int i = 0; i < m_face->num_charmaps; ++i) {
        // For 0x4E2D the first charmap is asked for 0x2D4E, the second for 0x4E2D, and so on. The
        // swap precedes FT_Set_Charmap, so a charmap that cannot be selected still counts as a
        // turn.
        if (character >= 256)
            code = (code & 0xFFFF0000u) | ((code & 0xFF) << 8) | ((code >> 8) & 0xFF);
        if (FT_Set_Charmap(m_face, m_face->charmaps[i]) != 0)
            continue;
        if (FT_UInt glyph = FT_Get_Char_Index(m_face, code))
            return glyph;
    }
    return 0;
}
