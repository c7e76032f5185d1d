// CFontCache: one open document's font faces by integer font id, for system
// fonts found through the font registry and for font programs embedded in the
// document, with the glyph operations the renderer draws text with.
//
// Faces are opened lazily by the process's one FreeType cache manager
// (CFreeTypeProcess), which every document's cache shares; a face entry only
// says how to reopen its face. Several ids may share one entry. The
// manager's faces and sizes are looked up again by each glyph operation,
// under the process's FreeType lock, and never kept past it. Upright bitmaps
// handed out are remembered, so that a
// repeated glyph of running text skips FreeType's lookups; a request in the
// same font and size as the last one goes straight to that memo.
//
// Every operation that touches the tables or the current selection runs under
// the cache mutex (not recursive): the glyph operations, AddMemoryFont,
// SetDefaultFontForCharset and ResolveFont with its lock flag take it;
// SelectFont and SelectDefaultFace expect it to be held. The FreeType lock is
// taken inside it, never the other way round.
//
// The renderer derives its own class from this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include "Engine/Base/WideString.h"
#include "Engine/Render/Font/CacheMutexGuard.h"
#include "Engine/Render/Font/FontFaceEntry.h"
#include "Engine/Render/Font/FreeTypeProcess.h"
#include "Engine/Render/Font/GlyphBitmapMemo.h"
#include "Engine/Render/Font/GlyphLoad.h"
#include "Engine/Render/Font/GlyphRequest.h"

class IFontRegistry;
class IDrawPath;

class CFontCache {
public:
    // Reserved ids of the charsets' default faces.
    static constexpr int kDefaultIdAnsi = -10000;
    static constexpr int kDefaultIdGb2312 = -10001;
    static constexpr int kDefaultIdBig5 = -10002;
    static constexpr int kDefaultIdHangul = -10003;
    static constexpr int kDefaultIdShiftJis = -10004;

    // Limits of the process's cache manager.
    static constexpr int kMaxFaces = CFreeTypeProcess::kMaxFaces;
    static constexpr int kMaxSizes = CFreeTypeProcess::kMaxSizes;
    static constexpr unsigned long kMaxBytes = CFreeTypeProcess::kMaxBytes;
    // Glyphs up to this many pixels come from the small-bitmap cache.
    static constexpr int kSmallBitmapLimit = 47;
    // Places along x per pixel of an exact request's glyph.
    static constexpr int kGlyphPhases = 4;
    // A font file claiming more faces is read only this far.
    static constexpr int kMaxFacesPerFile = 256;

    // Which way the last bitmap request was served; for diagnostics.
    enum GlyphSource { kNoGlyph, kSmallBitmapCache, kImageCache, kDirectLoad };

    CFontCache();
    virtual ~CFontCache();
    CFontCache(const CFontCache&) = delete;
    CFontCache& operator=(const CFontCache&) = delete;

    // Joins the process's FreeType library and cache manager (starting them
    // on the first call in the process).
    void InitFreeType();
    // InitFreeType with its answer: kStarted, or the first step of the
    // process's start that failed (a missing glyph cache leaves the others
    // working).
    enum FreeTypeStart {
        kStarted = CFreeTypeProcess::kStarted,
        kNoLibrary = CFreeTypeProcess::kNoLibrary,
        kNoManager = CFreeTypeProcess::kNoManager,
        kNoSmallBitmapCache = CFreeTypeProcess::kNoSmallBitmapCache,
        kNoImageCache = CFreeTypeProcess::kNoImageCache,
        kNoCharmapCache = CFreeTypeProcess::kNoCharmapCache,
    };
    int StartFreeType();
    // The process's FreeType objects, for a front that keeps faces of its
    // own kind of entry (a CFaceSource) in the manager and glyph caches, and
    // uses them only under CFreeTypeHold; null before the start and after
    // ReleaseFaces.
    FT_Library Library() const { return m_library; }
    FTC_Manager Manager() const { return m_manager; }
    FTC_ImageCache ImageCache() const { return m_imageCache; }
    FTC_SBitCache SmallBitmapCache() const { return m_sbitCache; }
    FTC_CMapCache CharmapCache() const { return m_cmapCache; }
    // The registry the cache finds system fonts in; not owned.
    void SetRegistry(IFontRegistry* registry) { m_pRegistry = registry; }
    IFontRegistry* GetRegistry() const { return m_pRegistry; }

    // Makes a system font known under a font id. The name may be replaced by
    // the family it was found under and the style bits set from its style
    // word. lock: take the cache mutex.
    int ResolveFont(CWideString& name, int* style, int charset, int fontId, int lock);
    // Makes a font program known under a font id; the cache keeps its own
    // copy. programType 0-3 is stored, never interpreted.
    int AddMemoryFont(const wchar_t* name, const uint8_t* data, size_t size, int programType, const char* tag,
                      int fontId, int callerWord);
    int SetDefaultFontForCharset(const wchar_t* name, int charset);
    // Counts the default fonts set for a charset that already had another
    // (name or file): a caller that keeps fonts resolved under the old
    // defaults knows by it when to resolve them again.
    int DefaultFontChanges() const { return m_defaultChanges; }
    // Forgets what system fonts were found for the font ids resolved so far
    // and the names that found none, so the next lookup of each asks the
    // registry again (a font chosen since may answer it); the charsets'
    // default faces and the faces of font programs stay.
    void ForgetSystemFaces();
    // Mutex held by the caller.
    int SelectFont(const wchar_t* name, int systemFont, int fontId);
    int SelectDefaultFace(int charset);
    // 134 when the name is null or was never resolved.
    int GetNameCharset(const wchar_t* name) const;
    // Releases every face and leaves the process's FreeType; 0.
    int ReleaseFaces();
    // Whether InitFreeType joined FreeType (and ReleaseFaces has not left it).
    bool HasLibrary() const { return m_library != nullptr; }

    // Faces for reading a font outside the glyph operations: measuring text
    // for the layout, reading a program's own tables. Each is a FreeType face
    // of the holder's own, since one face serves one thread at a time and the
    // cache manager's faces come and go; but it comes from the process's
    // library, the only one, and opening and closing take the cache mutex
    // and the FreeType lock.
    // In between the holder's thread uses its face without the mutex. Null
    // when FreeType is not started or refuses the font. A face still open
    // when the cache releases its faces is closed with them.
    FT_Face OpenFaceOfFile(const wchar_t* path, int faceIndex);
    // The program must outlive the face.
    FT_Face OpenFaceOfProgram(const uint8_t* data, size_t size, int faceIndex);
    void CloseFace(FT_Face face);
    // The first face of a program to read what the font says of itself
    // (its own encoding) before the program is added: over a copy of the
    // bytes that the cache keeps, so that the next AddMemoryFont of the same
    // bytes attaches this face rather than opening the program again. Give
    // it back with ReturnProgramFace. Null as OpenFaceOfProgram.
    FT_Face OpenProgramFace(const uint8_t* data, size_t size);
    // The face goes back with the charmap FreeType chose when it opened it;
    // one AddMemoryFont did not take stays until the next one or until the
    // cache releases its faces.
    void ReturnProgramFace(FT_Face face);
    // The font file and face index that the glyph operations draw a system
    // font name with: the name resolved as ResolveFont resolves it (sharing,
    // family word, failed names), under a font id the cache keeps for the
    // name. The name is not entered in the name-charset table, which only
    // drawing's fallback reads. Found: a font file answers the name.
    int FindFaceOfName(const wchar_t* name, CWideString& path, int* faceIndex);

    // The process's cache for faces read outside any document (the
    // platform's font catalogue): such faces share its one FreeType library
    // instead of each starting its own. Made on first use, kept for the
    // process.
    static CFontCache& Process();

    static int ReservedIdOfCharset(int charset);

    // Ids of a document's fonts: each loaded font takes the next value of
    // this counter (1, 2, ...), so the ids of one cache are distinct.
    int NextFontId() { return ++m_fontCounter; }
    // Set by text drawing before it asks for glyphs of a text object.
    void SetMaskMode(uint8_t mode) { m_maskMode = mode; }
    uint8_t GetMaskMode() const { return m_maskMode; }

    // Glyph operations. Failure leaves the outputs as they were (the box at
    // its default) or answers 0.
    void GetGlyphBitmapLocked(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                              GlyphBitmapView* view, double* left, double* top, int convert);
    // A BITMAPINFO block (header and 256-entry palette) and a pixel block,
    // both from malloc; free them with FreeGlyphBuffers.
    void GetGlyphImageLocked(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias, uint8_t** header,
                             uint8_t** pixels, double* left, double* top, int convert);
    void GetGlyphImageLockedNoMetrics(const GlyphFontRequest& font, const GlyphRequest& glyph, uint8_t** header,
                                      uint8_t** pixels, double* left, double* top, int convert);
    // Lays out a run's characters from its origin, each after the advance of
    // the one before, and rasterises them under the font request's matrix
    // into run->glyphs (ink-less characters only advance). The number of
    // glyphs in the list.
    int RenderGlyphs(const GlyphFontRequest& font, GlyphRun* run);
    static void FreeGlyphHandles(GlyphBitmapView* view);
    static void FreeGlyphBuffers(uint8_t** header, uint8_t** pixels);
    int GetGlyphBox(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphBox* box);
    // *advance = the glyph's horizontal advance in ems of the face that
    // draws it (unhinted, unscaled); 0 when no glyph is found.
    int GetGlyphEmAdvance(const GlyphFontRequest& font, const GlyphRequest& glyph, double* advance);
    int GetGlyphSegments(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphSegmentList* list);
    int GetGlyphPath(const GlyphFontRequest& font, const GlyphRequest& glyph, IDrawPath* path,
                     const float transform[6]);

    // Inspection, under the mutex: the entry a font id points to (null when
    // none), the number of ids and of distinct entries in the face table.
    const FontFaceEntry* FindFaceEntry(int fontId);
    size_t GetFontIdCount();
    size_t GetFaceEntryCount();
    GlyphSource LastGlyphSource() const { return m_lastSource; }

protected:
    // A rasterised glyph between the lookup and its hand-over.
    struct RenderedGlyph {
        int width = 0;
        int rows = 0;
        int pitch = 0;
        int bits = 8; // 8 coverage or 1 monochrome
        int greyLevels = 256;
        const uint8_t* pixels = nullptr;
        int left = 0; // bearings in pixels
        int top = 0;
        int advance = 0;
        FT_Glyph glyph = nullptr; // owned until handed over
        FT_Glyph rendered = nullptr;
        uint8_t* owned = nullptr;
        void Release();
    };

    // The glyph operations without the mutex; the locked wrappers call these.
    void GetGlyphBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias, GlyphBitmapView* view,
                        double* left, double* top, int convert);
    void GetGlyphImage(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias, uint8_t** header,
                       uint8_t** pixels, double* left, double* top, int convert);

private:
    // The span of a glyph operation that calls FreeType: the process's lock
    // is held, and the face and size looked up in it are dropped at its end.
    class FreeTypeSection {
    public:
        explicit FreeTypeSection(CFontCache* cache) : m_cache(cache) {}
        ~FreeTypeSection()
        {
            m_cache->m_face = nullptr;
            m_cache->m_size = nullptr;
        }
        FreeTypeSection(const FreeTypeSection&) = delete;
        FreeTypeSection& operator=(const FreeTypeSection&) = delete;

    private:
        CFreeTypeHold m_hold;
        CFontCache* m_cache;
    };

    static FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* face);

    // recordCharset: enter the name in the name-charset table.
    int ResolveFontUnlocked(CWideString& name, int* style, int charset, int fontId, bool recordCharset = true);
    int LoadFace(const wchar_t* name, const wchar_t* path, int fontId);
    FontFaceEntry* MakeFileEntry(FT_Face face, const wchar_t* path, int faceIndex, bool collection);
    void AttachFace(FontFaceEntry* entry, int fontId);
    void ShareFace(FontFaceEntry* entry, int fontId);
    // A charset's default under its reserved id: the face of a file already
    // open is shared, another file is loaded (a failure keeps what was there).
    void AttachDefaultFace(const wchar_t* name, const wchar_t* file, int reservedId);
    void ReleaseFaceEntry(FontFaceEntry* entry);
    FontFaceEntry* FindOpenFile(const CWideString& path) const;
    bool IsFailedName(const wchar_t* name) const;
    void ResetSelection();
    void MakeCurrent(FontFaceEntry* entry);

    // Glyph steps, mutex held.
    // Reads what it needs of the glyph the request finds, in the face that
    // has it, under the lock; 0 when no glyph is found or read says false.
    using GlyphReader = bool (*)(FT_Face face, FT_UInt index, void* data);
    int ReadFoundGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphReader read, void* data);
    bool SelectRequest(const GlyphFontRequest& font);
    bool SelectSize(const GlyphFontRequest& font);
    void SetBitmapLoadFlags(int antialias);
    void SetOutlineLoadFlags(int unicode);
    void SetLoadFlags(FT_Int32 flags);
    FT_UInt LookupGlyph(const GlyphRequest& glyph, bool vertical);
    FT_UInt LookupInFace(const GlyphRequest& glyph);
    FT_UInt VerticalForm(FT_UInt glyphIndex);
    // Lookup with the charset fallback; false when no glyph can be produced.
    // *fellBack tells the caller to reselect the requested font afterwards.
    // knownMissing: the face is known not to have the glyph; *missing: it
    // did not.
    bool FindGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph, bool vertical, FT_UInt* index,
                   bool* fellBack, bool knownMissing = false, bool* missing = nullptr);
    void RestoreRequestedFont(const GlyphFontRequest& font);
    // Selection, size and load flags of a bitmap request.
    bool PrepareBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias);
    void PlaceGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph);
    // The glyph of a prepared request, by the direct or the cached way.
    bool ProduceBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert, bool direct,
                       RenderedGlyph* out, bool* fellBack, bool knownMissing = false, bool* missing = nullptr);
    bool CanMemoize(const GlyphRequest& glyph) const;
    // A repeat of the last bitmap request served through the memo, for a
    // glyph the memo holds: handed out at once.
    bool ServeRepeatedBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                             GlyphBitmapView* view, double* left, double* top, int convert);
    void SelectAndGetGlyphBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                                 GlyphBitmapView* view, double* left, double* top, int convert);
    void RememberBitmapRequest(const GlyphFontRequest& font, int antialias, int convert);
    GlyphMemoContext BitmapContext(const GlyphFontRequest& font, int convert) const;
    int MemoContextNumber(const GlyphMemoContext& context);
    // A prepared request the memo cannot answer: produced, kept when it can
    // be, and handed out.
    void MemoizeBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert, bool knownMissing,
                       GlyphBitmapView* view, double* left, double* top);
    // A prepared exact request whose lookup depends on more than the
    // request: looked up, then kept and found by the glyph index.
    void MemoizeByIndex(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert, GlyphBitmapView* view,
                        double* left, double* top);
    bool ProduceFound(const GlyphFontRequest& font, FT_UInt index, int convert, bool direct, RenderedGlyph* out);
    void KeepCoverage(const GlyphMemoEntry& entry, const RenderedGlyph& result);
    void HandOutMemo(const GlyphMemoEntry& entry, const GlyphRequest& glyph, GlyphBitmapView* view, double* left,
                     double* top);
    // Gives the view what keeps the pixels alive; nothing for an empty or
    // 1-bit result.
    void HandOutRendered(RenderedGlyph* result, const GlyphRequest& glyph, GlyphBitmapView* view, double* left,
                         double* top);
    bool CachedGlyphBitmap(FT_UInt glyphIndex, int convert, RenderedGlyph* out);
    bool RenderGlyphBitmap(const GlyphFontRequest& font, FT_UInt glyphIndex, int convert, RenderedGlyph* out);
    bool TakeBitmap(const FT_Bitmap& bitmap, int convert, bool mustCopy, RenderedGlyph* out);
    GlyphSimulation BitmapSimulation(const GlyphFontRequest& font) const;
    template <class Sink>
    int WalkOutline(const GlyphFontRequest& font, const GlyphRequest& glyph, bool pathForm, const float* transform,
                    Sink& sink);

    FT_Library m_library = nullptr;
    FTC_Manager m_manager = nullptr;
    FTC_ImageCache m_imageCache = nullptr;
    FTC_CMapCache m_cmapCache = nullptr;
    FTC_SBitCache m_sbitCache = nullptr;

    // Current selection.
    FontFaceEntry* m_faceId = nullptr;
    uint16_t m_pixelWidth = 0;
    uint16_t m_pixelHeight = 0;
    // The size applied, in 1/64 pixel; a fraction of a pixel is left only
    // for exact requests, which then bypass the whole-pixel bitmap caches.
    uint32_t m_sizeWidth64 = 0;
    uint32_t m_sizeHeight64 = 0;
    // Quarter pixels the glyph of an exact request is moved right by, and
    // the x its bitmap's bearing is counted from.
    int m_phase = 0;
    double m_placedX = 0;
    FT_Int32 m_loadFlags = 0;
    FT_Bitmap m_scratch;
    // The face and size of the selection, looked up in the current
    // FreeType section; null outside one.
    FT_Face m_face = nullptr;
    FT_Size m_size = nullptr;
    // The face and sizes the selection was last sized for.
    FontFaceEntry* m_sizeFaceId = nullptr;
    FontFaceEntry* m_entry = nullptr;
    uint8_t m_euroSign = 0;
    int m_renderOption = 0;

    std::map<int, FontFaceEntry*> m_faces;
    std::map<CWideString, int, CWideStringLess> m_nameCharsets;
    std::list<CWideString> m_failedNames;
    // The name and file last set as each charset's default.
    std::map<int, CWideString> m_defaultChoices;
    int m_defaultChanges = 0;

    // Current request.
    CWideString m_requestName;
    uint8_t m_requestEmbedded = 0;
    int m_requestId = -1;
    int m_requestWord = 0;
    int m_requestVertical = 0;
    int m_requestCharset = -1; // the request name's charset once asked; -1 not yet

    CGlyphBitmapMemo m_memo;
    // What decides the selection of a bitmap request besides its font name,
    // as bits: font id to d, the sizes, and the flags.
    struct BitmapRequestBits {
        static constexpr size_t kWords = 6; // four of font id to d, two of sizes
        uint64_t words[kWords] = {};
        uint64_t flags = 0;
        // Nonzero when the request is another.
        uint64_t Differs(const GlyphFontRequest& font, int antialias, int convert) const;
        void Set(const GlyphFontRequest& font, int antialias, int convert);
    };
    // Grows with every change of the current selection (request, face,
    // size, load flags) and of the face table.
    uint64_t m_selectionStamp = 1;
    // The last bitmap request served through the memo and its context, valid
    // while the selection stamp and the memo's generation stand: a repeat
    // would select nothing new, so it goes straight to the memo.
    struct {
        uint64_t stamp = 0;
        uint64_t generation = 0;
        int contexts[kGlyphPhases] = {-1, -1, -1, -1}; // by phase
        bool anyGlyph = false;                         // a font file: every glyph without a name; else only glyph ids
        BitmapRequestBits request;
    } m_lastBitmap;
    // The memo's number for the context last asked for.
    struct {
        GlyphMemoContext context;
        int number = -1;
        uint64_t generation = 0;
    } m_lastContext;

    float m_identity[6] = {1, 0, 0, 1, 0, 0};
    GlyphSource m_lastSource = kNoGlyph;

    // Faces handed out by OpenFaceOfFile and OpenFaceOfProgram, not closed yet.
    std::vector<FT_Face> m_ownFaces;
    // The face of OpenProgramFace: handed out, or given back and waiting for
    // the AddMemoryFont of its bytes.
    struct ProgramFace {
        FT_Face face = nullptr;
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
        FT_CharMap charmap = nullptr;
        bool handedOut = false;
    } m_programFace;
    // Closes the waiting face, if any; mutex and FreeType lock held.
    void DropProgramFace();
    // Font ids FindFaceOfName resolved names under; they count down from
    // below the charsets' reserved ids, clear of the ids callers choose.
    static constexpr int kFirstNameFaceId = -20000;
    std::map<CWideString, int, CWideStringLess> m_nameFaceIds;
    int m_nextNameFaceId = kFirstNameFaceId;

    IFontRegistry* m_pRegistry = nullptr;
    CCacheLock m_lock;
    int m_fontCounter = 0;
    uint8_t m_maskMode = 0;
    bool m_scratchReady = false;
};
