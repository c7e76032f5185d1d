#include "Engine/Render/Subset/SubsetFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

CSubsetFace::CSubsetFace()
{
    if (FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
}

CSubsetFace::~CSubsetFace()
{
    Close();
    if (m_library)
        FT_Done_FreeType(m_library);
}

void CSubsetFace::Open(const uint8_t* data, size_t size, int faceIndex)
{
    Close();
    if (!m_library || !data || size == 0 || faceIndex < 0)
        return;
    if (FT_New_Memory_Face(m_library, data, static_cast<FT_Long>(size), faceIndex, &m_face) != 0)
        m_face = nullptr;
}

void CSubsetFace::Close()
{
    if (m_face)
        FT_Done_Face(m_face);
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
        if (character >= 256)
            code = (code & 0xFFFF0000u) | ((code & 0xFF) << 8) | ((code >> 8) & 0xFF);
        if (FT_Set_Charmap(m_face, m_face->charmaps[i]) != 0)
            continue;
        if (FT_UInt glyph = FT_Get_Char_Index(m_face, code))
            return glyph;
    }
    return 0;
}
