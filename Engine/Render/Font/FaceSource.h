// What a font cache's FreeType cache manager reopens a face from. The
// manager opens and closes faces as its limits allow, asking the face
// requester with the face id it was given; every cache's face entries derive
// from this, so one requester serves the entries of every cache, each
// opening its face its own way (a file and face index, a program in memory).
// The face id handed to the manager is the entry's address.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

class CFaceSource {
public:
    virtual ~CFaceSource() = default;
    // FreeType's result; *face is the opened face on success.
    virtual FT_Error OpenFace(FT_Library library, FT_Face* face) const = 0;
};
