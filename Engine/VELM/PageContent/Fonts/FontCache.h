// The font cache of one VELM document, a front over the engine's font cache
// (CFontCache, which joins the process's one FreeType library, cache manager
// and glyph caches and whose face requester opens its faces): the faces
// fonts of the document were realised to (each under an integer key), the
// three default faces, and one current face entry at a time for glyph
// lookup, glyph rendering and metrics. The entry's FreeType face and size
// are looked up again by each operation under the process's FreeType lock
// (CFreeTypeHold), since another document's lookup may drop them.
// Metrics, boxes, advances, vertical forms, outlines and coverage are read
// from the faces by the engine's font code (Engine/Render/Font), as the
// other caches read them.
//
// Keys: resource IDs (0 and above) for the document's fonts; -10000, -10001
// and -10002 for the ANSI, GB and Big5 defaults; -9999 upward for faces
// opened by name and for names no face answers (fallback keys, drawn with
// the ANSI default below character 128 and the GB default above).
//
// The cache's lock guards everything; Open, Close, RegisterFont and
// RemoveFont take it themselves, the rest expects the caller to hold it for
// writing around each realise-then-draw or realise-then-measure sequence,
// because they change the current face, key and character.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Render/Font/FaceSource.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/GlyphBitmapMemo.h"
#include "Engine/Render/Font/GlyphLoad.h"
#include "Engine/Render/Font/GlyphMetrics.h"
#include "Engine/Render/Font/GsubTable.h"
#include "Engine/Render/Font/SharedGlyphBitmaps.h"
#include "Engine/VELM/PageContent/Fonts/EUCodeTable.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"

class CXEKDocContext;
class IDrawPath;
class IFontRegistry;

// What opening a face of a font with FreeType tells about it.
struct XEKScannedFace;

// One face of the cache: how the face requester opens it again.
struct XEKFaceEntry : CFaceSource {
    CWideString name;
    // The name is the family the face reports, not yet resolved in the
    // registry: a face opened before the system's fonts are listed (a
    // default font) is named when a lookup by name first compares it.
    bool nameUnresolved = false;
    CWideString requestName;
    int faceIndex = 0;
    int charmapIndex = 0;
    // The face's em, read when it was opened (1000 when it gives none), so
    // that scaling a measure needs no lookup of the face.
    double emUnits = 1000;
    // The face's unscaled ascender, descender, line height and widest
    // advance, read when it was opened.
    double faceMetrics[4] = {};
    bool verticalTried = false;
    // Vertical forms, read on the first vertical lookup; null when the face
    // has none.
    std::unique_ptr<CGsubTable> verticalForms;
    bool fromFile = false;
    CWideString filePath;
    std::string narrowPath;
    // The file as it was when opened; its upright bitmaps are shared with
    // the other documents of the process under it.
    FontFileIdentity fileIdentity;
    const uint8_t* programData = nullptr; // not owned
    int programSize = 0;
    int key = 0;
    int nativeStyle = 0;
    const XEKCodeMapView* codeMap = nullptr; // not owned
    bool tricky = false;
    bool symbolCharmap = false;
    bool needsEUConversion = false;
    // Unscaled horizontal advances by glyph index, each read from the face
    // once when first asked for.
    CGlyphAdvances advances;
    // Glyph indexes by code in the face's character map, kept in a
    // direct-mapped table as they are first looked up (code in the high
    // half, glyph in the low): the cache manager's lookup of the same few
    // characters costs far more than a read here.
    std::vector<uint64_t> glyphMemo;

    // Face number faceIndex of the file or the memory program.
    FT_Error OpenFace(FT_Library library, FT_Face* face) const override;
};

// A rendered glyph: 8-bit coverage (LCD mode 0) or LCD subpixels.
struct XEKGlyphBitmap {
    int lcdMode = 0;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    const uint8_t* buffer = nullptr;
    FT_Glyph outlineGlyph = nullptr; // owned
    FT_Glyph bitmapGlyph = nullptr;  // owned
};

// A glyph's metrics and box are the engine's font records: what the
// document's fonts measure goes to the layout as it is.
using XEKGlyphMetrics = GlyphMetrics;
using XEKGlyphBox = GlyphBox;

class CXEKFontCache {
public:
    static constexpr int kAnsiDefaultKey = -10000;
    static constexpr int kGbDefaultKey = -10001;
    static constexpr int kBig5DefaultKey = -10002;
    static constexpr int kFirstDynamicKey = -9999;
    // Installed faces that stand in for characters no other face has take
    // keys from here down, one a file.
    static constexpr int kFirstSystemKey = -20000;
    // Pixel sizes are held to what FreeType's scaler takes.
    static constexpr unsigned kMaxPixels = 65535;
    // Characters of the default font records.
    static constexpr int kDefaultNameCapacity = 260;

    CXEKFontCache();
    virtual ~CXEKFontCache();
    CXEKFontCache(const CXEKFontCache&) = delete;
    CXEKFontCache& operator=(const CXEKFontCache&) = delete;

    // A new, closed cache; null without memory.
    static CXEKFontCache* Create();
    // Starts FreeType and its caches: 0, 8 or a status code.
    virtual int Open();
    virtual int Close();
    bool IsOpen() const { return m_library != nullptr; }
    // The resource root the EU code table is read below.
    void PassContextValue(const wchar_t* workingDirectory);
    const CWideString& GetWorkingDirectory() const { return m_workingDirectory; }
    CRWLock GetLock() const { return m_lock; }

    // The registry names are looked up in: this cache's own, else the
    // engine's (null while the engine is stopped).
    void SetRegistry(IFontRegistry* registry)
    {
        m_registry = registry;
        m_failedDefaults.clear();
    }
    IFontRegistry* GetRegistry() const;

    // 1 when a face is current afterwards, 0 when not.
    int SelectFace(int key);
    // Makes an installed face that covers the character current (fontconfig
    // finds it); false when none does or it does not open.
    bool SelectSystemFace(int character);
    // Whether characters no face has are found in installed faces and
    // otherwise shown as boxes (a document's cache does; a bare cache
    // answers for its own faces alone).
    void SetSystemFallback(bool on) { m_systemFallback = on; }
    // 0, 1 (no face opens), 5 or 8.
    int OpenMemoryFace(int key, const wchar_t* name, const uint8_t* data, int size, const XEKCodeMapView* codeMap);
    int OpenFileFace(int key, const wchar_t* name, const wchar_t* requestName, const wchar_t* path);

    // Fonts by ID, not owned; an ID keeps its first font.
    void RegisterFont(CXEKFont* font);
    // Forgets the font with its face and fallback entry.
    void RemoveFont(CXEKFont* font);
    CXEKFont* FindFont(int key) const;

    // The key of a face for a name and style; names no face answers get a
    // fallback key (one per name) and 0.
    int FindFaceByName(const wchar_t* name, int* style, int* key);
    void SetDefaultFacesInUse(int bits) { m_defaultsInUse = (bits & 3) != 0 ? (bits & 3) : 2; }
    int GetFacePath(const XEKFontRequest& request, CWideString& path, int* faceIndex);

    // The charmap faces opened next select (0: none).
    void SetCharmapEncoding(FT_Encoding encoding) { m_charmapEncoding = encoding; }
    FT_Encoding GetCharmapEncoding() const { return m_charmapEncoding; }
    void AddFallbackKey(int key) { m_fallbackKeys.insert(key); }
    bool IsFallbackKey(int key) const { return m_fallbackKeys.count(key) != 0; }
    void SetCurrentChar(int c) { m_currentChar = c; }
    int GetCurrentKey() const { return m_currentKey; }
    XEKFaceEntry* GetCurrentEntry() const { return m_currentEntry; }
    const XEKFaceEntry* FindFace(int key) const;
    size_t GetFaceCount() const { return m_faces.size(); }
    int GetNextDynamicKey() const { return m_nextDynamicKey; }
    CXEKEUCodeTable& GetCodeConverter() { return m_codeConverter; }
    bool IsLcdAvailable() const { return m_lcdAvailable; }
    void SetLcdAvailable(bool available)
    {
        m_lcdAvailable = available;
        m_lastPlacement = LastPlacement{};
    }

    // Glyph lookup in the current face (the caller selected it).
    uint32_t LookupGlyph(int character, bool vertical, bool* substituted);
    uint32_t GetGlyphIndexOfChar(const XEKFontRequest& request, int character, bool* substituted);
    int GetGlyphBox(XEKGlyphBox* box, int character, bool vertical);
    bool HasVerticalMetrics(const XEKFontRequest& request);
    bool HasKerning(const XEKFontRequest& request);

    // Outlines appended to a path, in device pixels.
    int CharOutline(const XEKFontRequest& request, int character, IDrawPath* path, const CFloatMatrix& transform,
                    bool antialias, bool vertical);
    int GlyphOutlineByIndex(const XEKFontRequest& request, uint32_t glyph, IDrawPath* path,
                            const CFloatMatrix& transform, bool antialias);
    // Bitmaps; the left and top offsets are the bitmap's origin in pixels.
    int CharBitmap(const XEKFontRequest& request, int character, const CFloatMatrix& transform, bool antialias,
                   bool vertical, int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top);
    int GlyphBitmapByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform, bool antialias,
                           int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top);
    static void FreeGlyphBitmap(XEKGlyphBitmap* bitmap);

    int GetAscender(const XEKFontRequest& request, double* value);
    int GetDescender(const XEKFontRequest& request, double* value);
    int GetHeight(const XEKFontRequest& request, double* value);
    int GetMaxAdvance(const XEKFontRequest& request, double* value);
    int CharMetrics(const XEKFontRequest& request, int character, const CFloatMatrix& transform, bool vertical,
                    XEKGlyphMetrics* metrics);
    int GlyphMetricsByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform,
                            XEKGlyphMetrics* metrics);
    int CharAdvanceFast(const XEKFontRequest& request, int character, const CFloatMatrix& transform, bool vertical,
                        XEKGlyphMetrics* metrics);
    int GlyphAdvanceByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform, bool vertical,
                            XEKGlyphMetrics* metrics);
    int CharAdvance(const XEKFontRequest& request, int character, double* value);
    int CharAscent(const XEKFontRequest& request, int character, double* value);
    int CharDescent(const XEKFontRequest& request, int character, double* value);
    int GetKerning(const XEKFontRequest& request, int first, int second, double* value);

    // The rendering settings (hinting on, autohint allowed, no embedded
    // bitmaps, no forced autohint by default).
    void SetHinting(bool on)
    {
        m_hinting = on;
        m_lastPlacement = LastPlacement{};
    }
    void SetForceAutohint(bool on)
    {
        m_forceAutohint = on;
        m_lastPlacement = LastPlacement{};
    }
    void SetEmbeddedBitmaps(bool on)
    {
        m_embeddedBitmaps = on;
        m_lastPlacement = LastPlacement{};
    }
    FT_Int32 GetLoadFlags() const { return m_loadFlags; }
    // The pixel sizes of the last rendering request.
    unsigned GetPixelWidth() const { return m_scaler.width; }
    unsigned GetPixelHeight() const { return m_scaler.height; }

    CXEKDocContext* owner = nullptr;

private:
    friend class CXEKFont;
    friend struct XEKFaceEntry;
    struct Placement;

    // Face number index of an entry's file or memory program.
    static FT_Error OpenEntryFace(FT_Library library, const XEKFaceEntry& entry, long index, FT_Face* face);
    // The current entry's face, looked up in the manager; valid while the
    // caller holds the FreeType lock. Null when none opens.
    FT_Face LookupCurrentFace() const;
    int OpenFaces(int key, const wchar_t* name, const wchar_t* trickyName, const XEKFaceEntry& source);
    int AdoptFace(int key, const wchar_t* name, std::vector<std::unique_ptr<XEKFaceEntry>>& entries);
    // The entry's registered family name, resolved now when it waited.
    const CWideString& ResolvedName(XEKFaceEntry& entry);
    void FreeEntry(std::unique_ptr<XEKFaceEntry> entry);
    // A face FreeType calls tricky, or one of the old fonts known to be,
    // told by a request name when the face has no family name.
    static bool IsTricky(bool freeTypeTricky, bool hasFamily, const wchar_t* requestName);
    // Opens every face of the source with FreeType; false when a file face
    // has no charmap of the encoding asked for.
    bool ScanFaces(const XEKFaceEntry& source, std::vector<XEKScannedFace>& faces) const;
    int OpenDefaultFace(int key);
    // Character lookup with the fallback to the default faces; 0 when none.
    uint32_t FindCharGlyph(const XEKFontRequest& request, int character, bool vertical, bool* selected);
    bool SelectSizeOf(const XEKFontRequest& request, double sx, double sy);
    void Place(const XEKFontRequest& request, const CFloatMatrix& transform, bool antialias, int lcdMode,
               Placement* placement);
    // The weight and italic angle of a request as the shared load road
    // simulates them.
    static GlyphSimulation SimulationOf(const XEKFontRequest& request);
    int LoadStyledGlyph(const GlyphSimulation& simulation, uint32_t glyph, FT_Glyph* out);
    // The same glyph shaped in its face's slot, valid until the face's next
    // load; the caller holds the FreeType lock.
    int LoadStyledSlot(const GlyphSimulation& simulation, uint32_t glyph, FT_GlyphSlot* slot);
    int RenderBitmap(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform, bool antialias,
                     int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top);
    // mustCopy: the source's pixels are not the caller's to keep.
    int TakeBitmap(const FT_Bitmap& source, int lcdMode, XEKGlyphBitmap* bitmap, bool mustCopy = false);
    int EmitOutline(const XEKFontRequest& request, uint32_t glyph, IDrawPath* path, const CFloatMatrix& transform,
                    bool antialias);
    int FontMetric(const XEKFontRequest& request, double* value, int which);
    int UnscaledGlyph(const XEKFontRequest& request, int character, FT_Glyph_Metrics* metrics, int selectFailed,
                      int noGlyph, int stepFailed);

    // Unrotated coverage bitmaps of running text, kept in the engine's glyph
    // memo so that a repeated character skips the charmap and bitmap caches
    // and, for synthetic bold and slant, loading and rendering again. A
    // bitmap's context is the face asked for, the pixel sizes, the load
    // flags, the vertical form and the synthetic style; its key is the
    // character. The memo starts over when full and whenever a face goes
    // (contexts name faces by address).
    static constexpr size_t kMemoMaxPixels = 1024;
    // Which face drew a kept bitmap (the memo entry's source): the one asked
    // for, or the default a missing character fell back to.
    enum MemoFace : uint8_t { kMemoAskedFace = 0, kMemoAnsiDefault = 1, kMemoGbDefault = 2 };
    GlyphMemoContext MemoContextOf(const XEKFaceEntry* asked, const XEKFontRequest& request, bool vertical) const;
    int MemoContextNumber(const GlyphMemoContext& context);
    int MemoFaceKey(uint8_t face, const XEKFaceEntry* asked) const;
    uint8_t MemoFaceOfCurrent(const XEKFaceEntry* asked) const;
    void ClearMemo();
    // Keeps the bitmap handed to the caller (its rows `pitch` bytes apart)
    // under the context and character; the kept entry, null when it is
    // not kept.
    const GlyphMemoEntry* KeepInMemo(const GlyphMemoContext& context, int character, const XEKFaceEntry* asked,
                                     const uint8_t* pixels, int pitch, const SharedGlyphBitmap& placed);
    // A kept bitmap for the caller, valid until the next request.
    void HandOutKept(const GlyphMemoEntry& kept, XEKGlyphBitmap* bitmap, int* left, int* top);
    // The placement of the last bitmap request, reused while it repeats.
    struct LastPlacement {
        const XEKFaceEntry* entry = nullptr;
        double size = 0;
        CFloatMatrix transform;
        bool antialias = false;
        int lcdMode = -1;
        bool plain = false;
    };
    bool RepeatsPlacement(const XEKFontRequest& request, const CFloatMatrix& transform, bool antialias,
                          int lcdMode) const;

    CGlyphBitmapMemo m_memo;
    // The memo's numbers of the contexts last found (text in a few faces or
    // styles in turns, a face and its fallback), valid in their generation.
    struct MemoContextNumberSlot {
        GlyphMemoContext context;
        int number = -1;
        uint64_t generation = 0;
    };
    static constexpr unsigned kMemoContextSlots = 4;
    MemoContextNumberSlot m_memoContexts[kMemoContextSlots];
    unsigned m_memoContextTurn = 0;
    // Pixels of a bitmap found among the process's shared bitmaps that the
    // memo could not keep, handed out until the next request.
    std::vector<uint8_t> m_sharedPixels;
    LastPlacement m_lastPlacement;
    CRWLock m_lock;
    // The engine's font cache this one is a front over: its FreeType
    // library, cache manager and glyph caches (with this cache's limits) and
    // its face requester, which opens this cache's entries as they say.
    // The pointers below are its, taken while it is started.
    CFontCache m_core;
    FT_Library m_library = nullptr;
    FTC_Manager m_manager = nullptr;
    FTC_ImageCache m_imageCache = nullptr;
    FTC_SBitCache m_sbitCache = nullptr;
    FTC_CMapCache m_cmapCache = nullptr;
    FT_Bitmap m_conversion;
    bool m_conversionReady = false;
    FTC_ScalerRec m_scaler{};
    FT_Int32 m_loadFlags = 0;
    bool m_hinting = true;
    bool m_antialias = true;
    bool m_embeddedBitmaps = false;
    bool m_autohintAllowed = true;
    bool m_forceAutohint = false;
    int m_lcdMode = 0;
    FT_Encoding m_charmapEncoding = FT_ENCODING_UNICODE;
    bool m_lcdAvailable = false;

    XEKFaceEntry* m_currentEntry = nullptr;
    std::map<int, std::unique_ptr<XEKFaceEntry>> m_faces;
    int m_currentKey = -1;
    int m_nextDynamicKey = kFirstDynamicKey;
    int m_currentChar = 0;
    int m_defaultsInUse = 2;
    std::map<int, CXEKFont*> m_fonts;
    std::set<int> m_fallbackKeys;
    // The installed faces opened for characters, by file, and the next key.
    std::map<CWideString, int, CWideStringLess> m_systemFaceKeys;
    int m_nextSystemKey = kFirstSystemKey;
    bool m_systemFallback = false;
    // Fallback keys of names no face answers, one per name.
    std::map<CWideString, int, CWideStringLess> m_fallbackNames;
    // Default keys whose face did not open, while the default records stand
    // as they were then (their generation): selecting them again does not
    // look for the file again.
    std::set<int> m_failedDefaults;
    uint64_t m_failedDefaultsGeneration = 0;
    CXEKEUCodeTable m_codeConverter;
    CWideString m_workingDirectory;
    IFontRegistry* m_registry = nullptr;
};

// Sets the default font of charset 0, 134 or 136 for every document, when
// the cache can open it: 1 when set, 0 when not (also for a name of 260 or
// more characters). The records are guarded, so caches on other threads
// read a whole name.
int XEKSetDefaultFont(CXEKFontCache* cache, const wchar_t* name, int charset);
// The default font name of a charset (a copy).
CWideString XEKGetDefaultFontName(CXEKFontCache* cache, int charset);
// Grows whenever a default record names another face: what was measured in
// a default face before is no longer its measure.
uint64_t XEKDefaultFontsGeneration();
// The key and name of the default record of a key or charset.
bool XEKGetDefaultRecord(int key, int* recordKey, CWideString& name);
// Puts the records back to "Arial", "SimSun", "MingLiu".
void XEKResetDefaultFonts();
