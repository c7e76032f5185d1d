/*
 * Holds a document's shared colour spaces, fonts and Type 3 glyph drawings behind find-or-create
 * lookups that count references by hand: a hit adds one for the caller, a miss builds the object
 * and takes one for the map and one for the caller. Each font lookup stamps its entry with the
 * current use mark, by which a later pass tells the fonts to drop. Fonts are released before the
 * programs they read from. Glyph drawings are recorded in glyph space and replayed under the state
 * of each showing.
 */
#include "Engine/PDF/Resource/ResourceCache.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>

#include "Engine/Base/Charset.h"

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/Parser.h"

// The maps hold plain pointers, so destroying them alone would release nothing; Clear gives the
// references back first.
CDPKResourceCache::~CDPKResourceCache() { Clear(); }

CDPKColorSpace* CDPKResourceCache::GetColorSpaceByRef(const CDPKValue& reference)
{
    int number = 0;
    int generation = 0;
    if (!reference.GetRef(number, generation))
        return nullptr;
    // The key is the object number with its generation, so "12 0 R" is looked up as (12, 0), and
    // content streams that name the same object share one colour space.
    const auto key = std::make_pair(number, generation);
    const auto found = m_colorSpacesByRef.find(key);
    if (found != m_colorSpacesByRef.end()) {
        found->second->AddRef();
        return found->second;
    }
    CDPKValue resolved;
    CDPKValue::Resolve(resolved, reference, m_document);
    // A reference to nothing must not become the DeviceGray that an empty
    // value would make.
    if (resolved.IsNull() || resolved.IsNone())
        return nullptr;
    CDPKColorSpace* space = CDPKColorSpace::Create(resolved);
    if (space == nullptr)
        return nullptr;
    // The first reference belongs to the map and is given back in Clear; the second, below, goes
    // to the caller, who releases it independently.
    space->AddRef();
    m_colorSpacesByRef.emplace(key, space);
    space->AddRef();
    return space;
}

CDPKColorSpace* CDPKResourceCache::GetNamedColorSpace(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_colorSpacesByName.find(name);
    if (found != m_colorSpacesByName.end()) {
        found->second->AddRef();
        return found->second;
    }
    CDPKNamePool* pool = m_document != nullptr ? m_document->GetNamePool() : nullptr;
    // Without a document there is no name pool, so only the built-in names can be turned into a
    // handle; any other name then ends in null.
    const char* handle = pool != nullptr ? pool->Intern(name) : DPKFindBuiltinName(name);
    if (handle == nullptr)
        return nullptr;
    CDPKValue value;
    value.SetName(handle);
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space == nullptr)
        return nullptr;
    space->AddRef();
    // The key is the spelling as given, not the family it stands for: "G" and "DeviceGray" get an
    // entry each.
    m_colorSpacesByName.emplace(name, space);
    space->AddRef();
    return space;
}

CDPKFont* CDPKResourceCache::LoadFont(const CDPKValue& value, const char* name, int loadMode)
{
    int number = 0;
    int generation = 0;
    // A reference is cached by its number pair, a direct dictionary by the address of its object.
    // Two direct dictionaries with equal contents at different addresses are therefore two fonts.
    const bool isRef = value.GetRef(number, generation);
    if (!isRef && !value.IsDict())
        return nullptr;
    CDPKFont* cached = nullptr;
    if (isRef) {
        const auto found = m_fontsByRef.find({number, generation});
        if (found != m_fontsByRef.end()) {
            cached = found->second.font;
            // Stamping the entry is what keeps it through the next ReleaseFontsNotUsed. A lookup
            // that skipped this would let a font in use on the current page be dropped.
            found->second.used = m_useMark;
        }
    } else {
        const auto found = m_fontsByDict.find(value.GetObject());
        if (found != m_fontsByDict.end()) {
            cached = found->second.font;
            found->second.used = m_useMark;
        }
    }
    if (cached != nullptr) {
        // On a hit loadMode plays no part: the font stays as its first load made it, and just the
        // resource name follows the latest lookup.
        cached->SetResourceName(name);
        cached->AddRef();
        return cached;
    }

    CDPKValue dict;
    CDPKValue::Resolve(dict, value, m_document);
    if (!dict.IsDict())
        return nullptr;
    CDPKFont* font = CDPKFont::Load(m_document, name, &m_programs, loadMode, value, dict);
    if (font == nullptr)
        return nullptr;
    try {
        // A font loaded again after ClearFonts is listed once: the list
        // tells which fonts the document uses, not how often they were read.
        const bool listed = isRef ? !m_listedRefs.insert({number, generation}).second
                                  : !m_listedDicts.emplace(value.GetObject(), value).second;
        if (!listed)
            AddFontListEntry(*font);
        // A new font starts with the current mark, so it counts as used even if no second lookup
        // follows before ReleaseFontsNotUsed.
        if (isRef)
            m_fontsByRef.emplace(std::make_pair(number, generation), CachedFont{font, m_useMark});
        else
            m_fontsByDict.emplace(value.GetObject(), DirectFont{value, font, m_useMark});
    } catch (const std::bad_alloc&) {
        // Nobody holds the font yet, so a reference is taken just to be given back: the count goes
        // up to one and down again, and Release disposes of the font.
        font->AddRef();
        font->Release();
        return nullptr;
    }
    font->AddRef(); // the cache's
    font->AddRef(); // the caller's
    return font;
}

void CDPKResourceCache::AddFontListEntry(const CDPKFont& font)
{
    // The unique_ptr owns the entry until push_back has succeeded, as push_back may throw; after
    // that the list owns it and Clear deletes it with its two texts.
    auto entry = std::make_unique<DPKFontListEntry>();
    const std::string& name = font.IsEmbedded() ? font.GetEmbeddedName() : font.GetLookupName();
    entry->name = NarrowToWidePath(name.c_str(), 0);
    entry->kind = font.GetKind();
    entry->embedded = font.IsEmbedded() ? 1 : 0;
    entry->encodingName = NarrowToWidePath(font.GetEncodingName().c_str(), 0);
    m_fontList.push_back(entry.get());
    entry.release();
}

namespace {

// The copy includes the terminator and is freed with delete[]. Null comes back for a null text and
// also when memory runs out.
wchar_t* CopyWide(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != L'\0')
        ++length;
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy != nullptr)
        std::copy(text, text + length + 1, copy);
    return copy;
}

} // namespace

void CDPKResourceCache::GetFontList(DPKFontListEntry** entries, int* count)
{
    // Entries are only appended, so the new ones are the tail of the list: with 5 listed and 3
    // handed out before, fresh is 2 and indexes 3 and 4 are copied.
    const int fresh = int(m_fontList.size()) - m_exportedFonts;
    if (count != nullptr)
        *count = fresh;
    if (entries != nullptr && *entries == nullptr && fresh >= 1) {
        auto* out = new (std::nothrow) DPKFontListEntry[size_t(fresh)];
        if (out != nullptr) {
            for (int i = 0; i < fresh; ++i) {
                const DPKFontListEntry& from = *m_fontList[size_t(m_exportedFonts + i)];
                // The assignment copies the text pointers too; the two lines below replace them
                // with copies, so that the caller's delete[] does not free the cache's own texts.
                out[i] = from;
                out[i].name = CopyWide(from.name);
                out[i].encodingName = CopyWide(from.encodingName);
            }
            *entries = out;
        } else if (count != nullptr) {
            *count = 0;
        }
    }
    m_exportedFonts = int(m_fontList.size());
}

void CDPKResourceCache::ClearFonts()
{
    for (auto& entry : m_fontsByRef)
        entry.second.font->Release();
    m_fontsByRef.clear();
    for (auto& entry : m_fontsByDict)
        entry.second.font->Release();
    m_fontsByDict.clear();
    // The fonts that pointed into the programs are gone.
    m_programs.Clear();
    // Each record with an object holds a counted reference that the map cannot give back by
    // itself. The drawn states need no such step, as their shared_ptr frees them when the map is
    // cleared.
    for (auto& [font, codes] : m_type3Glyphs)
        for (auto& [code, records] : codes)
            for (DPKType3GlyphRecord& record : records)
                if (record.object != nullptr)
                    record.object->Release();
    m_type3Glyphs.clear();
}

void CDPKResourceCache::ReleaseSystemFonts()
{
    // Both tables alike: by reference and by direct dictionary.
    const auto release = [](auto& fonts) {
        for (auto it = fonts.begin(); it != fonts.end();) {
            const CDPKFont* font = it->second.font;
            if (font->IsEmbedded() || font->GetKind() == kDPKFontType3) {
                ++it;
                continue;
            }
            // The release comes before the erase because the font pointer lives in the erased
            // entry; erase then returns the next position, so the loop does not step again.
            it->second.font->Release();
            it = fonts.erase(it);
        }
    };
    release(m_fontsByRef);
    release(m_fontsByDict);
}

// Works in two stages: the passes over both font tables release what carries an old mark and
// collect the programs and Type 3 keys of the fonts that stay, then programs and glyph records
// outside those sets go. With the mark at 5, a font last looked up at 4 is released.
void CDPKResourceCache::ReleaseFontsNotUsed()
{
    std::set<int> keptPrograms;
    std::set<DPKType3FontKey> keptType3;
    auto keep = [&](const CDPKFont* font) {
        keptPrograms.insert(font->GetProgramObject());
        keptType3.insert(DPKType3KeyOf(font));
    };
    for (auto it = m_fontsByRef.begin(); it != m_fontsByRef.end();) {
        if (it->second.used == m_useMark) {
            keep(it->second.font);
            ++it;
        } else {
            it->second.font->Release();
            it = m_fontsByRef.erase(it);
        }
    }
    for (auto it = m_fontsByDict.begin(); it != m_fontsByDict.end();) {
        if (it->second.used == m_useMark) {
            keep(it->second.font);
            ++it;
        } else {
            it->second.font->Release();
            it = m_fontsByDict.erase(it);
        }
    }
    // Pruning waits until both tables are done: a program may be shared by a font just dropped and
    // one kept, and dropped fonts must be gone before their program is.
    m_programs.KeepOnly(keptPrograms);
    for (auto it = m_type3Glyphs.begin(); it != m_type3Glyphs.end();) {
        if (keptType3.count(it->first) != 0) {
            ++it;
            continue;
        }
        for (auto& [code, records] : it->second)
            for (DPKType3GlyphRecord& record : records)
                if (record.object != nullptr)
                    record.object->Release();
        it = m_type3Glyphs.erase(it);
    }
}

void CDPKResourceCache::RecordType3Glyph(const DPKType3FontKey& font, uint32_t code, const DPKPaintedItem* entry,
                                         const double* parameters, uint8_t ownColors)
{
    // Indexing creates the entry even if nothing is added to it. A glyph recorded with a null
    // entry thus has an empty list, and ReplayType3Glyph returns true for it without adding items
    // or touching *parameters. Repeated calls for one glyph append, which gives the replay its
    // order.
    std::vector<DPKType3GlyphRecord>& records = m_type3Glyphs[font][code];
    if (entry == nullptr)
        return;
    DPKType3GlyphRecord record;
    record.object = entry->object;
    if (entry->state != nullptr) {
        CDPKGState* drawn = CDPKGState::CopyFrom(CDPKGState::Create(), entry->state);
        if (drawn == nullptr)
            return;
        // The record outlives the fonts it could hold (ClearFonts frees
        // their programs first); drawing a glyph's entry needs no font.
        drawn->SetFont(nullptr, drawn->fontSize);
        record.drawn.reset(drawn);
        record.ownColors = ownColors;
    }
    record.kind = entry->stateWord;
    if (parameters != nullptr) {
        record.hasParameters = true;
        std::copy(parameters, parameters + 6, record.parameters);
    }
    records.push_back(record);
    // The reference is taken once the record is in the list, so a push_back that throws leaves the
    // object's count unchanged.
    if (record.object != nullptr)
        record.object->AddRef();
}

namespace {

// Swaps a state's colour (space, components, pattern) for another's.
void TakeColor(CDPKColorSpace*& space, double* color, CDPKResourceObject*& pattern, CDPKColorSpace* fromSpace,
               const double* fromColor, CDPKResourceObject* fromPattern)
{
    // The new space and pattern are counted up before the old ones are released. If both are the
    // same object with a single reference, the other order would destroy it midway.
    if (fromSpace != nullptr)
        fromSpace->AddRef();
    if (space != nullptr)
        space->Release();
    space = fromSpace;
    std::copy(fromColor, fromColor + CDPKGState::kMaxColorComponents, color);
    if (fromPattern != nullptr)
        fromPattern->AddRef();
    if (pattern != nullptr)
        pattern->Release();
    pattern = fromPattern;
}

bool SameColor(const CDPKColorSpace* space, const double* color, const CDPKResourceObject* pattern,
               const CDPKColorSpace* otherSpace, const double* otherColor, const CDPKResourceObject* otherPattern)
{
    // Spaces and patterns are compared by address and components exactly, over the full array. Two
    // equal colour spaces built separately therefore count as different colours.
    return space == otherSpace && pattern == otherPattern &&
           std::equal(color, color + CDPKGState::kMaxColorComponents, otherColor);
}

} // namespace

CDPKGState* CDPKResourceCache::Type3EntryState(const CDPKGState* glyphState, const CDPKGState& drawn, uint8_t ownColors)
{
    CDPKGState* state = CDPKGState::CopyFrom(CDPKGState::Create(), glyphState);
    if (state == nullptr)
        return nullptr;
    const DPKMatrix& m = drawn.ctm;
    // The procedure's matrix applies first, then the showing's: if the procedure moved by 0.5 in x
    // and the showing scales by 12 and moves by 100, the glyph origin lands at 12 x 0.5 + 100 =
    // 106.
    state->ConcatMatrix(m.a, m.b, m.c, m.d, m.e, m.f);
    // A glyph that strokes draws its lines as its procedure set them, in
    // glyph space; the showing's line width would be a hair there.
    state->lineWidth = drawn.lineWidth;
    state->lineCap = drawn.lineCap;
    state->lineJoin = drawn.lineJoin;
    state->miterLimit = drawn.miterLimit;
    state->flatness = drawn.flatness;
    state->SetDash(drawn.dashArray, drawn.dashCount, drawn.dashPhase);
    // A soft mask the procedure set with gs masks what it paints after it,
    // in place of the showing's.
    if (drawn.softMask != nullptr && drawn.softMask != state->softMask) {
        // The new mask gains its reference before the old one is released. When the procedure set
        // no mask, the showing's stays in force.
        ++drawn.softMask->refCount;
        DPKReleaseSoftMask(state->softMask);
        state->softMask = drawn.softMask;
    }
    if ((ownColors & kDPKType3OwnFill) != 0)
        TakeColor(state->fillColorSpace, state->fillColor, state->fillPattern, drawn.fillColorSpace, drawn.fillColor,
                  drawn.fillPattern);
    if ((ownColors & kDPKType3OwnStroke) != 0)
        TakeColor(state->strokeColorSpace, state->strokeColor, state->strokePattern, drawn.strokeColorSpace,
                  drawn.strokeColor, drawn.strokePattern);
    if ((ownColors & kDPKType3Uncoloured) != 0) {
        // This comes after the own-colour steps, so it overrides a stroke colour taken there. It
        // reads the fill from glyphState rather than from state, whose fill may already have been
        // replaced by the procedure's.
        TakeColor(state->strokeColorSpace, state->strokeColor, state->strokePattern, glyphState->fillColorSpace,
                  glyphState->fillColor, glyphState->fillPattern);
        // The opacity must follow the colour, or strokes and fills of one glyph would show with
        // different transparency.
        state->strokeAlpha = glyphState->fillAlpha;
    }
    return state;
}

uint8_t CDPKResourceCache::Type3OwnColors(const CDPKGState& drawn, const CDPKGState& start)
{
    // A procedure that sets the very colour it started with gets no bit, and its glyph takes the
    // showing's colour. A changed fill alone gives 1, both changed give 3; kDPKType3Uncoloured is
    // never set here, as the two states do not tell it.
    uint8_t own = 0;
    if (!SameColor(drawn.fillColorSpace, drawn.fillColor, drawn.fillPattern, start.fillColorSpace, start.fillColor,
                   start.fillPattern))
        own |= kDPKType3OwnFill;
    if (!SameColor(drawn.strokeColorSpace, drawn.strokeColor, drawn.strokePattern, start.strokeColorSpace,
                   start.strokeColor, start.strokePattern))
        own |= kDPKType3OwnStroke;
    return own;
}

bool CDPKResourceCache::ReplayType3Glyph(const DPKType3FontKey& font, uint32_t code, CDPKResourceUseList* target,
                                         const CDPKGState* glyphState, const double** parameters)
{
    const auto codes = m_type3Glyphs.find(font);
    if (codes == m_type3Glyphs.end())
        return false;
    // Both lookups use find, not indexing, which would create an empty entry and make an
    // unrecorded glyph look recorded.
    const auto records = codes->second.find(code);
    if (records == codes->second.end())
        return false;
    for (DPKType3GlyphRecord& record : records->second) {
        // The pointer leads into the record itself, so it holds only until the glyph's records are
        // released or another one is added to the same glyph.
        if (parameters != nullptr)
            *parameters = record.parameters;
        DPKPaintedItem entry;
        entry.object = record.object;
        entry.stateWord = record.kind;
        // Every entry is placed from the glyph state itself: the matrices of
        // the entries before it do not move it.
        if (record.drawn != nullptr)
            entry.state = Type3EntryState(glyphState, *record.drawn, record.ownColors);
        // Once Add succeeds the state belongs to target; with no target or a result of 0 it is
        // still owned here and must be deleted. A null target still yields the metrics and the
        // return value.
        if (target == nullptr || target->Add(entry) == 0)
            delete entry.state;
    }
    return true;
}

int CDPKResourceCache::GetType3GlyphCount() const
{
    int count = 0;
    // Counts recorded codes per font, not single records: two fonts with 3 and 5 codes give 8,
    // including codes whose procedure drew nothing.
    for (const auto& [font, codes] : m_type3Glyphs)
        count += static_cast<int>(codes.size());
    return count;
}

void CDPKResourceCache::Clear()
{
    for (auto& entry : m_colorSpacesByRef)
        entry.second->Release();
    m_colorSpacesByRef.clear();
    for (auto& entry : m_colorSpacesByName)
        entry.second->Release();
    m_colorSpacesByName.clear();
    for (DPKFontListEntry* entry : m_fontList) {
        delete[] entry->name;
        delete[] entry->encodingName;
        delete entry;
    }
    m_fontList.clear();
    // The sets of listed fonts go together with the list, unlike in ClearFonts; if they stayed, a
    // font loaded later would be taken as listed and left out of the new list.
    m_listedRefs.clear();
    m_listedDicts.clear();
    ClearFonts();
}
