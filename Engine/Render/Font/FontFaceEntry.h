// How the font cache reopens one face: a font file and face index, or a
// private copy of a font program held in memory. FreeType's cache manager
// opens and closes the face itself; the entry's address is its face id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Engine/Base/WideString.h"
#include "Engine/Render/Font/FaceSource.h"
#include "Engine/Render/Font/GsubTable.h"

struct FontFaceEntry : CFaceSource {
    static constexpr int kFontFile = 1;
    // Programs in memory are kind kMemoryProgram + program type (0-3).
    static constexpr int kMemoryProgram = 2;

    int kind = kFontFile;
    CWideString path;                // font files
    CWideString name;                // programs in memory: the caller's name
    std::unique_ptr<uint8_t[]> data; // programs in memory: the private copy
    size_t dataSize = 0;
    int faceIndex = 0;
    int glyphCount = 0;
    bool collection = false;
    CWideString fullName; // font files: "Family Style" or "Family"
    char tag[33] = {};    // programs in memory
    int callerWord = 0;   // programs of type 1: the charmap encoding
    int fontId = 0;       // the id it was first attached under
    bool patentedHinting = false;
    // Programs in memory: the face opened to describe the program, handed to
    // the cache manager on its first request instead of parsing the program
    // a second time; closed with the entry when it was never asked for.
    mutable FT_FaceRec_* describedFace = nullptr;
    int shareCount = 0; // further ids pointing to this entry
    // Vertical forms, read on the first vertical request (font files).
    std::unique_ptr<CGsubTable> vertical;
    // Glyph names looked up in this face and the index each found (0 for
    // none): a program's name lookup walks all its names.
    std::unordered_map<std::string, unsigned> glyphNames;
    static constexpr size_t kMaxGlyphNames = 8192;

    bool IsFile() const { return kind == kFontFile; }
    // The file's face, or the program's (its described face the first time).
    FT_Error OpenFace(FT_Library library, FT_Face* face) const override;
    int ProgramType() const { return kind - kMemoryProgram; }
};
