// CDPKResourceCache: what one open document keeps across pages and content
// streams, shared by every CDPKResources of the document: the colour spaces
// given by reference (one per object) and those named directly (device
// names, their abbreviations and Pattern), the fonts given by reference or
// as direct dictionaries with the font programs they read, and the list of
// the fonts loaded, each map holding one reference.
// The document makes the cache with its parser, which resolves references and
// owns the name pool, and clears it when it closes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontListEntry.h"
#include "Engine/PDF/Font/Type3FontKey.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKColorSpace;
class CDPKGState;
class CDPKParser;
class CDPKResourceObject;
class CDPKResourceUseList;
struct DPKPaintedItem;

// Colours a glyph procedure set itself (a d0 glyph): its drawing keeps them
// at every showing instead of taking the showing's.
constexpr uint8_t kDPKType3OwnFill = 1;
constexpr uint8_t kDPKType3OwnStroke = 2;
// A d1 glyph: a shape without colour of its own, whose strokes are painted
// in the showing fill colour like its fills.
constexpr uint8_t kDPKType3Uncoloured = 4;

// One thing a Type 3 glyph procedure drew, kept for the glyph's later
// showings.
struct DPKType3GlyphRecord {
    // One reference held by the record.
    CDPKResourceObject* object = nullptr;
    // A copy of the state it was drawn with, in glyph space (the state
    // itself belongs to whoever took the drawing over and may be gone); null
    // when it was drawn without one.
    std::shared_ptr<const CDPKGState> drawn;
    uint8_t ownColors = 0;
    int32_t kind = 0;
    // The glyph's d0/d1 metrics.
    bool hasParameters = false;
    double parameters[6] = {};
};

class CDPKResourceCache {
public:
    explicit CDPKResourceCache(CDPKParser* document) : m_document(document) {}
    ~CDPKResourceCache();
    CDPKResourceCache(const CDPKResourceCache&) = delete;
    CDPKResourceCache& operator=(const CDPKResourceCache&) = delete;

    CDPKParser* GetDocument() const { return m_document; }

    // The colour space of the object the reference names, made once and then
    // shared; one reference for the caller. Null (and nothing cached) when
    // the value is no reference or no colour space can be made from it.
    CDPKColorSpace* GetColorSpaceByRef(const CDPKValue& reference);
    // The colour space of a family name ("DeviceRGB", "G", "Pattern", ...),
    // made once and then shared; one reference for the caller. A name no
    // colour space answers to is tried again on every call.
    CDPKColorSpace* GetNamedColorSpace(const char* name);

    // The font of value (a reference or a direct font dictionary), loaded
    // once per object and then shared; the cached font takes name as its
    // resource name. One reference for the caller; null when the value
    // leads to no dictionary.
    CDPKFont* LoadFont(const CDPKValue& value, const char* name, int loadMode);
    // With *entries null: a new[] array of the fonts loaded since the last
    // call (copies of their texts) and their number in *count; the caller
    // frees each entry's texts and the array with delete[]. Nothing is
    // allocated when there is nothing new.
    void GetFontList(DPKFontListEntry** entries, int* count);
    // The next GetFontList hands out the whole list again.
    void RestartFontList() { m_exportedFonts = 0; }
    int FontListSize() const { return int(m_fontList.size()); }
    // Releases the fonts, the font programs and the Type 3 glyph records. A
    // font still held elsewhere lives on with its program; the next lookup
    // loads a fresh one.
    void ClearFonts();
    // Releases the fonts drawn with a system face (no program of their own,
    // no glyph procedures): the next lookup loads each again and finds its
    // face anew. Embedded fonts, their programs and Type 3 glyphs stay.
    void ReleaseSystemFonts();
    // From here on every font looked up counts as used, until the next call.
    void BeginFontUse() { ++m_useMark; }
    // ClearFonts for the fonts no lookup asked for since BeginFontUse: their
    // programs (unless a font kept reads the same one) and their Type 3 glyph
    // records go too. After a page's text is made, so that a run over a whole
    // book holds the fonts of one page at a time, not every font it met,
    // while the fonts the next page most likely shares are not read again.
    void ReleaseFontsNotUsed();

    // Keeps what a glyph procedure drew (entry may be null: a glyph that drew
    // nothing is still known as recorded) under the font and code, with the
    // glyph's metrics (may be null).
    // ownColors: kDPKType3OwnFill, kDPKType3OwnStroke and kDPKType3Uncoloured
    // bits.
    void RecordType3Glyph(const DPKType3FontKey& font, uint32_t code, const DPKPaintedItem* entry,
                          const double* parameters, uint8_t ownColors = 0);
    // Hands the recorded drawing of the glyph to target as entries in
    // recording order, each state made by Type3EntryState; *parameters (may be null) points at the last
    // record's metrics. False when the glyph was never recorded.
    bool ReplayType3Glyph(const DPKType3FontKey& font, uint32_t code, CDPKResourceUseList* target,
                          const CDPKGState* glyphState, const double** parameters);
    // The state of an entry drawn in glyph space with drawn, shown with
    // glyphState: a copy of glyphState whose CTM is drawn's CTM x its own,
    // with the line and dash parameters the procedure drew with and, for the
    // ownColors bits, its colours (an uncoloured glyph strokes in the fill
    // colour). Null when no state block is left.
    static CDPKGState* Type3EntryState(const CDPKGState* glyphState, const CDPKGState& drawn, uint8_t ownColors);
    // The ownColors bits of a procedure's drawing state against the state
    // the procedure started from.
    static uint8_t Type3OwnColors(const CDPKGState& drawn, const CDPKGState& start);
    int GetType3GlyphCount() const;

    // Releases the colour spaces of both maps, frees the font list, then
    // ClearFonts.
    void Clear();

    int GetColorSpaceCount() const { return static_cast<int>(m_colorSpacesByRef.size() + m_colorSpacesByName.size()); }
    int GetFontCount() const { return static_cast<int>(m_fontsByRef.size() + m_fontsByDict.size()); }
    const CDPKFontProgramMap& GetFontPrograms() const { return m_programs; }

private:
    struct CachedFont {
        CDPKFont* font;
        uint32_t used; // the use mark of its last lookup
    };
    struct DirectFont {
        CDPKValue dictionary; // holds the key's object alive
        CDPKFont* font;
        uint32_t used;
    };

    void AddFontListEntry(const CDPKFont& font);

    std::vector<DPKFontListEntry*> m_fontList;
    // The fonts m_fontList names, kept across ClearFonts (a direct font
    // dictionary held so that its address is not taken by another).
    std::set<std::pair<int, int>> m_listedRefs;
    std::map<const void*, CDPKValue> m_listedDicts;
    int m_exportedFonts = 0;
    CDPKParser* m_document;
    uint32_t m_useMark = 0;
    std::map<std::pair<int, int>, CachedFont> m_fontsByRef;
    std::map<const void*, DirectFont> m_fontsByDict;
    CDPKFontProgramMap m_programs;
    std::map<DPKType3FontKey, std::map<uint32_t, std::vector<DPKType3GlyphRecord>>> m_type3Glyphs;
    std::map<std::pair<int, int>, CDPKColorSpace*> m_colorSpacesByRef;
    std::map<std::string, CDPKColorSpace*> m_colorSpacesByName;
};
