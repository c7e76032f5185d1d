// Makes a small TrueType font holding only the glyphs a document needs, for
// embedding in a book. The caller loads one font, names the output file, adds
// glyphs (or characters, looked up in the font) and writes the subset. In the
// subset, glyphs 0 to 2 are empty place-holders, the glyph added at position
// k is glyph 3 + k, and components of composite glyphs follow after those.
// The subset carries no character map.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetCmap.h"
#include "Engine/Render/Subset/SubsetDirectory.h"
#include "Engine/Render/Subset/SubsetFace.h"
#include "Engine/Render/Subset/SubsetFile.h"
#include "Engine/Render/Subset/SubsetGlyf.h"
#include "Engine/Render/Subset/SubsetHead.h"
#include "Engine/Render/Subset/SubsetHhea.h"
#include "Engine/Render/Subset/SubsetHmtx.h"
#include "Engine/Render/Subset/SubsetLoca.h"
#include "Engine/Render/Subset/SubsetMaxp.h"
#include "Engine/Render/Subset/SubsetName.h"
#include "Engine/Render/Subset/SubsetPost.h"
#include "Engine/Render/Subset/SubsetRawTable.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CGsubTable;

// The source font file's bytes, read-only: mapped from the file, so that a
// large collection (a CJK font of 20 MB or more) costs only the pages the
// subset reads, or read into memory where the file cannot be mapped.
class CSubsetSourceBytes {
public:
    CSubsetSourceBytes() = default;
    ~CSubsetSourceBytes() { Clear(); }
    CSubsetSourceBytes(const CSubsetSourceBytes&) = delete;
    CSubsetSourceBytes& operator=(const CSubsetSourceBytes&) = delete;

    // The first length bytes of the open file; false when they cannot all
    // be had.
    bool Load(std::FILE* file, size_t length);
    void Clear();
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    void* m_mapping = nullptr;
    std::vector<uint8_t> m_copy;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

class CTrueTypeSubsetter {
public:
    // Outline kinds of the loaded font.
    static constexpr int kOutlineTrueType = 0;
    static constexpr int kOutlineCollectionMember = 1;
    static constexpr int kOutlineCff = 2;

    // vertical: replace each glyph found through the character map by its
    // vertical form when the font has one.
    explicit CTrueTypeSubsetter(int vertical = 0);
    ~CTrueTypeSubsetter();
    CTrueTypeSubsetter(const CTrueTypeSubsetter&) = delete;
    CTrueTypeSubsetter& operator=(const CTrueTypeSubsetter&) = delete;

    // The collection member the next LoadFont takes.
    void SetOption(int index) { m_collectionIndex = index; }
    // A null path keeps the previous one.
    void SetOutputPath(const wchar_t* path);
    // 0 loaded, 1 failed.
    int LoadFont(const wchar_t* path);
    void AddGlyphs(const int* codes, const int* glyphs, int count);
    void AddCharacters(const int* characters, int count);
    // 0 written, 1 failed (no font, no 'glyf', 'loca' or 'hmtx', a subset the
    // format cannot address, or an output file that cannot be opened).
    int WriteSubset();

    int GetOutlineKind() const { return m_outlineKind; }
    const std::vector<int>& GetGlyphList() const { return m_glyphs; }
    const std::vector<int>& GetCodeList() const { return m_codes; }
    bool HasGlyfTable() const { return m_glyf != nullptr; }
    bool HasLocaTable() const { return m_loca != nullptr; }

private:
    void Reset();
    bool ReadDirectory();
    void ReadTables();
    bool Table(uint32_t tag, CByteSpan* span) const;
    uint32_t LookupCharacter(uint32_t character);
    int BuildOutput(std::vector<uint8_t>* out);

    int m_vertical;
    int m_collectionIndex = 0;
    int m_outlineKind = kOutlineTrueType;
    bool m_hasCff = false;
    std::wstring m_outputPath;
    CSubsetSourceBytes m_font;
    CSubsetOffsetTable m_offsetTable;
    CSubsetDirectory m_directory;

    // Always present: zero when the source lacks the table.
    std::unique_ptr<CSubsetHead> m_head;
    std::unique_ptr<CSubsetMaxp> m_maxp;
    std::unique_ptr<CSubsetHhea> m_hhea;
    std::unique_ptr<CSubsetPost> m_post;
    std::unique_ptr<CSubsetName> m_name;
    // Vertical forms, read only for a vertical subsetter.
    std::unique_ptr<CGsubTable> m_gsub;
    std::unique_ptr<CSubsetCmap> m_cmap;
    std::unique_ptr<CSubsetLoca> m_loca;
    std::unique_ptr<CSubsetGlyf> m_glyf;
    std::unique_ptr<CSubsetHmtx> m_hmtx;
    std::unique_ptr<CSubsetOS2> m_os2;
    std::unique_ptr<CSubsetCvt> m_cvt;
    std::unique_ptr<CSubsetFpgm> m_fpgm;
    std::unique_ptr<CSubsetPrep> m_prep;

    CSubsetFile m_file;
    CSubsetFace m_face;
    bool m_faceOpened = false;

    std::vector<int> m_glyphs;
    std::vector<int> m_codes;
};
