// The process's one FreeType library and cache manager, which the font
// caches of every open document share: one memory budget, one set of open
// faces, one glyph store.
//
// The manager's faces, sizes and cached glyphs are valid only until its
// next lookup, which another thread may make at any time. So every call on
// the library, the manager, its caches and what they hand out runs under the
// process's FreeType lock (CFreeTypeHold), and no face or size is kept from
// one hold to the next: each glyph operation looks its face and size up
// again. The lock is the innermost one: a caller may hold its document's or
// cache's lock when it takes it, never the other way round. It is recursive,
// so a step that takes it may run inside an operation that holds it.
//
// Faces a caller opens on the library for its own thread (not through the
// manager) take the lock to open and close only, as FreeType asks.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

class CFreeTypeProcess {
public:
    // Limits of the one cache manager: the budgets the document caches of
    // the two kinds each had before, together.
    static constexpr int kMaxFaces = 10;
    static constexpr int kMaxSizes = 25;
    static constexpr unsigned long kMaxBytes = 3000000;

    // How the start went: kStarted, or the first step that failed (a
    // missing glyph cache leaves the others working).
    enum Start { kStarted, kNoLibrary, kNoManager, kNoSmallBitmapCache, kNoImageCache, kNoCharmapCache };

    // Started on first use, kept for the process; a null requester opens
    // each face id as the face source it is (as the font cache's does).
    static CFreeTypeProcess& Get(FTC_Face_Requester requester);

    int StartResult() const { return m_start; }
    FT_Library Library() const { return m_library; }
    FTC_Manager Manager() const { return m_manager; }
    FTC_ImageCache ImageCache() const { return m_imageCache; }
    FTC_SBitCache SmallBitmapCache() const { return m_sbitCache; }
    FTC_CMapCache CharmapCache() const { return m_cmapCache; }
    // Whether the library renders subpixel bitmaps (its LCD filter is set).
    bool LcdAvailable() const { return m_lcdAvailable; }

private:
    explicit CFreeTypeProcess(FTC_Face_Requester requester);

    FT_Library m_library = nullptr;
    FTC_Manager m_manager = nullptr;
    FTC_ImageCache m_imageCache = nullptr;
    FTC_SBitCache m_sbitCache = nullptr;
    FTC_CMapCache m_cmapCache = nullptr;
    int m_start = kNoLibrary;
    bool m_lcdAvailable = false;
};

// Holds the process's FreeType lock for a scope.
class CFreeTypeHold {
public:
    CFreeTypeHold();
    ~CFreeTypeHold();
    CFreeTypeHold(const CFreeTypeHold&) = delete;
    CFreeTypeHold& operator=(const CFreeTypeHold&) = delete;
};
