// FreeType libraries for the font service. Their memory comes zero-filled:
// FreeType's cache subsystem reads fields of blocks it never initialised, and
// with whatever a plain allocator leaves there its lookups miss at random and
// every glyph is loaded and rendered again.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

// A library with the default modules and properties; 0 or FreeType's error
// (then *library is null).
FT_Error CreateFreeTypeLibrary(FT_Library* library);
// FreeType's result; 0 for a null library.
FT_Error DestroyFreeTypeLibrary(FT_Library library);
