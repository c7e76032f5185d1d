// Font subsetting during a save.
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

using EngineResult::Propagate;

namespace {

// Temporary names stay within what the engine's paths allow.
constexpr int kFontSubsetterPathCapacity = 260;

struct FontSubsetterTempFile {
    wchar_t path[kFontSubsetterPathCapacity] = {};
    // Stays false when no name could be made, and the destructor then removes nothing.
    bool made = false;
    ~FontSubsetterTempFile()
    {
        if (made)
            RemoveFile(path);
    }
};

// The program bytes a cluster entry stores, freed with the record.
struct ProgramHolder {
    // MakeProgram sets data to null before anything can fail, so the destructor meets either null
    // or a complete buffer.
    XEKFontProgram program;
    ~ProgramHolder() { delete[] program.data; }
};

} // namespace

CXEKFontSubsetter::CXEKFontSubsetter(CXEKDocContext* context) { SetContext(context); }

CXEKFontSubsetter::~CXEKFontSubsetter() = default;

// Adds an empty cluster to the part and returns its ID, or 0 when it could not be made. Up to
// release() an early return deletes the cluster; from then on the part's element holds it, and the
// record in m_clusters merely points to it.
int32_t CXEKFontSubsetter::CreateCluster(CXEKResourcePart* part)
{
    CXEKDocContext* context = GetContext();
    if (part == nullptr || context == nullptr || context->GetPartNamer() == nullptr)
        return 0;
    std::unique_ptr<CXEKFontFile> cluster(new (std::nothrow) CXEKFontFile());
    if (!cluster)
        return 0;
    cluster->SetParent(this);
    const int32_t id = context->NextUnitID();
    // 0 is the answer for no cluster here and in CollectFonts, so it cannot serve as an ID.
    if (id == 0)
        return 0;
    cluster->id = id;
    CWideString path, number;
    number.Format(L"%d", id);
    if (context->GetPartNamer()->NewEmbeddedFontClusterName(part->GetPartFolder(), number, path) != EngineResult::kOk)
        return 0; // kNoClusterName: the cluster is dropped
    cluster->baseLoc = path;
    cluster->keySegment = part->targetSegment;
    // Until WriteSubsets fills it, the part's own writers must not store or
    // copy the cluster's part: there is nothing to read yet.
    cluster->pendingSubset = true;
    CXEKResourcePartElement* element = part->EnsureElement();
    if (element == nullptr || element->AddResource(cluster.get(), 0, nullptr) != EngineResult::kOk)
        return 0;
    CXEKFontFile* added = cluster.release();
    try {
        XEKClusterRecord& record = m_clusters[id];
        record.cluster = added;
        record.id = id;
        record.keySegment = added->keySegment;
        record.path = path;
        record.part = part;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return id;
}

// Finds the face behind the font, records its file and face index for MakeProgram, and points the
// font at its coming entry in the cluster. A font is taken once. If no face file can be found, it
// returns before anything is changed, and the font stays as it was.
void CXEKFontSubsetter::AddFont(int32_t clusterId, CXEKFont* font)
{
    if (font == nullptr || m_fonts.count(font->id) != 0)
        return;
    auto cluster = m_clusters.find(clusterId);
    if (cluster == m_clusters.end())
        return;
    CXEKDocContext* context = GetContext();
    CXEKFontCache* cache = context != nullptr ? context->GetFontCache() : nullptr;
    if (cache == nullptr)
        return;
    XEKSubsetRecord record;
    record.clusterId = clusterId;
    // Entries count from 1 in the order fonts are added: with two subsets present, the next gets 2
    // + 1 = 3. WriteCluster goes through them in this order and checks the number it is given.
    record.entryIndex = int32_t(cluster->second.subsets.size()) + 1;
    XEKFontRequest request;
    font->GetInfo(&request);
    const int asked = request.style;
    {
        // One write lock spans both calls, so the path is read for the same face that Realize has
        // just put into the request.
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        if (CXEKFont::Realize(cache, &request) != EngineResult::kOk ||
            cache->GetFacePath(request, record.facePath, &record.faceIndex) != EngineResult::kOk ||
            record.facePath.IsEmpty())
            return;
    }
    // The face found carries a style the request had to ask for: the
    // embedded subset is that face, so the font is named for it and no
    // longer asks for the style.
    const int changed = asked ^ request.style;
    CWideString name = font->fontName;
    bool renamed = false;
    if ((changed & (kXEKStyleBold | kXEKStyleHeavy)) != 0) {
        name += L" Bold";
        font->weight = 0;
        renamed = true;
    }
    if ((changed & kXEKStyleItalic) != 0) {
        name += L" Italic";
        font->italic = 0;
        renamed = true;
    }
    if (renamed)
        font->EnsureElement()->SetFontName(name.GetString());

    try {
        XEKSubsetRecord& stored = m_fonts.emplace(font->id, std::move(record)).first->second;
        // The cluster lists a pointer into m_fonts, not a copy, so characters and glyphs added to
        // the record later are seen by WriteCluster.
        cluster->second.subsets.push_back(&stored);
        if (font->embeddedFont == nullptr) {
            font->embeddedFont = new XEKFontNameRecord();
            font->embeddedFont->owner = font;
        }
    } catch (const std::bad_alloc&) {
        m_fonts.erase(font->id);
        return;
    }
    XEKFontNameRecord* embedded = font->embeddedFont;
    embedded->fontFile = CWideString();
    // The font now names its program by cluster ID and entry number, which is why the file name is
    // emptied just before.
    embedded->fontFileEx.baseRef = clusterId;
    embedded->fontFileEx.index = m_fonts[font->id].entryIndex;
    embedded->cluster = cluster->second.cluster;
    if (CXEKFontElement* element = font->EnsureElement())
        element->SetModified();
}

bool CXEKFontSubsetter::HasFont(int32_t fontId) const { return m_fonts.count(fontId) != 0; }

// Refused once collection is sealed: one more character would shift the glyph numbers MapGlyph has
// already given out. 0x10FFFF is the last Unicode code point, so an accepted value also fits
// int32_t.
void CXEKFontSubsetter::AddCharacter(int32_t fontId, uint32_t character)
{
    auto it = m_fonts.find(fontId);
    if (m_sealed || it == m_fonts.end() || character > 0x10FFFF)
        return;
    try {
        it->second.characters.insert(int32_t(character));
    } catch (const std::bad_alloc&) {
    }
}

// Takes a glyph by its number in the whole font, for text that names glyphs directly. The set
// keeps each number once and in ascending order, which MapGlyph relies on.
void CXEKFontSubsetter::AddGlyph(int32_t fontId, uint32_t glyph)
{
    auto it = m_fonts.find(fontId);
    if (m_sealed || it == m_fonts.end())
        return;
    try {
        it->second.glyphs.insert(glyph);
    } catch (const std::bad_alloc&) {
    }
}

// Turns a glyph number of the whole font into its number in the subset, where the characters'
// glyphs come first and the directly named ones follow in ascending order. With 3 characters and
// glyphs 12 and 40, glyph 40 becomes kFirstSubsetGlyph + 3 + 1. The result holds only when
// collection is complete, since another character moves them all. An unknown font or glyph comes
// back unchanged.
uint32_t CXEKFontSubsetter::MapGlyph(int32_t fontId, uint32_t glyph) const
{
    auto it = m_fonts.find(fontId);
    if (it == m_fonts.end())
        return glyph;
    const std::set<uint32_t>& glyphs = it->second.glyphs;
    auto found = glyphs.find(glyph);
    if (found == glyphs.end())
        return glyph;
    return kFirstSubsetGlyph + uint32_t(it->second.characters.size()) + uint32_t(std::distance(glyphs.begin(), found));
}

// A font that already has an embedded record is left alone even under embedAll. AddFont creates
// that record, so a font it took is not wanted a second time.
bool CXEKFontSubsetter::WantsFont(const CXEKFont* font) const
{
    if (font->embeddedFont != nullptr)
        return false;
    return embedAll || font->embedOnSave;
}

void CXEKFontSubsetter::CollectFonts(CXEKResourcePart* part)
{
    const CXEKResourceIdIndex* fonts = part != nullptr && !m_sealed ? part->GetResourceMap(kXEKKindFont) : nullptr;
    if (fonts == nullptr)
        return;
    int32_t clusterId = 0;
    fonts->ForEach([&](int32_t, CXEKIdObject* object) {
        auto* font = dynamic_cast<CXEKFont*>(object);
        if (font == nullptr || !WantsFont(font) || m_fonts.count(font->id) != 0)
            return;
        // The cluster is made at the first font that wants embedding, so a part without one gets
        // no cluster and the fonts of one part share theirs. If it cannot be made, the ID stays 0
        // and the next font tries again.
        if (clusterId == 0)
            clusterId = CreateCluster(part);
        if (clusterId != 0)
            AddFont(clusterId, font);
    });
}

// Needs the fonts to be collected already, as a unit whose font is not yet in m_fonts is skipped.
// The units are kept as plain pointers and must stay alive until FinishCollection has renumbered
// them.
void CXEKFontSubsetter::CollectText(CXEKResourcePart* part)
{
    const CXEKResourceIdIndex* texts = part != nullptr && !m_sealed ? part->GetResourceMap(kXEKKindText) : nullptr;
    if (texts == nullptr)
        return;
    texts->ForEach([&](int32_t, CXEKIdObject* object) {
        auto* unit = dynamic_cast<CXEKTextUnit*>(object);
        if (unit == nullptr || !HasFont(unit->font))
            return;
        unit->CollectSubsetChars(this);
        try {
            m_units.push_back(unit);
        } catch (const std::bad_alloc&) {
        }
    });
}

// Does its work once; later calls return at once, so WriteSubsets can call it whether or not
// CollectFromParts has run.
void CXEKFontSubsetter::FinishCollection()
{
    if (m_sealed)
        return;
    // A cluster none of whose fonts could be taken goes again at once, so
    // the part is never written naming an empty one.
    for (auto it = m_clusters.begin(); it != m_clusters.end();) {
        // Only a kept cluster advances the iterator here; for a dropped one, erase below returns
        // the next position.
        if (!it->second.subsets.empty()) {
            ++it;
            continue;
        }
        DropCluster(it->second);
        it = m_clusters.erase(it);
    }
    // Only once every unit has reported are the subsets' glyph numbers
    // known; after the renumbering a unit reporting again would report the
    // new numbers as glyphs of their own, so nothing more is taken.
    // A unit whose numbers changed is written again, or its part would keep
    // naming glyphs of the whole font while the font draws from the subset.
    for (CXEKTextUnit* unit : m_units)
        if (unit->RemapSubsetGlyphs(*this))
            if (CXEKElement* element = unit->GetElement())
                element->SetModified();
    m_units.clear();
    m_sealed = true;
}

// Goes over the parts twice, because text in one part may use a font held by a later one: every
// font has to be known before any text is read.
void CXEKFontSubsetter::CollectFromParts(const std::vector<CXEKResourcePart*>& parts)
{
    for (CXEKResourcePart* part : parts)
        CollectFonts(part);
    for (CXEKResourcePart* part : parts)
        CollectText(part);
    FinishCollection();
}

void CXEKFontSubsetter::DropCluster(XEKClusterRecord& record)
{
    CXEKFontFile* cluster = record.cluster;
    // Cleared before the removal, so the record no longer leads to a cluster that is being taken
    // out, and a second call finds nothing to do. The caller erases the record itself.
    record.cluster = nullptr;
    if (cluster == nullptr)
        return;
    if (record.part != nullptr && record.part->EnsureElement() != nullptr)
        record.part->EnsureElement()->RemoveResourceEx(kXEKKindFontFile, record.id, 1, 1);
}

// Makes the subset of one font from the face file recorded by AddFont. A font from which no text
// used anything gives kOk with null data and size 0, and the caller still goes on to add its
// entry, so that the fonts after it keep their numbers. Otherwise the caller owns the buffer and
// frees it with delete[].
int CXEKFontSubsetter::MakeProgram(const XEKSubsetRecord& record, XEKFontProgram* out)
{
    out->data = nullptr;
    out->size = 0;
    if (record.characters.empty() && record.glyphs.empty())
        return EngineResult::kOk;
    auto subsetter = std::unique_ptr<CTrueTypeSubsetter>(new (std::nothrow) CTrueTypeSubsetter());
    if (!subsetter)
        return EngineResult::kOutOfMemory;
    subsetter->SetOption(record.faceIndex);
    if (subsetter->LoadFont(record.facePath.GetString()) != 0)
        return kLoadFont;
    wchar_t folder[kFontSubsetterPathCapacity];
    if (GetTempDirectory(kFontSubsetterPathCapacity, folder) < 1)
        return kNoTempFolder;
    FontSubsetterTempFile subset;
    subset.made = CreateTempFile(kFontSubsetterPathCapacity, subset.path, folder, L"~FONT") > 0;
    if (!subset.made)
        return kNoTempName;
    subsetter->SetOutputPath(subset.path);
    // Handed over in the set's own order, the same order in which WriteCluster numbers the
    // characters in the pairs.
    std::vector<int> characters(record.characters.begin(), record.characters.end());
    subsetter->AddCharacters(characters.data(), int(characters.size()));
    // Glyphs named directly follow the characters, so the subset numbers
    // them as MapGlyph does.
    std::vector<int> glyphs(record.glyphs.begin(), record.glyphs.end());
    // These glyphs were reported without a character, so each is passed with code 0.
    std::vector<int> codes(glyphs.size(), 0);
    subsetter->AddGlyphs(codes.data(), glyphs.data(), int(glyphs.size()));
    if (subsetter->WriteSubset() != 0)
        return kSubsetWrite;

    EosFileStreamParam param{subset.path, 1};
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamFile, &param, kEosOpenRead) != EngineResult::kOk)
        return kSubsetOpen;
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    int result = Propagate(LoadStream(stream, &bytes, &length), kSubsetRead);
    ReleaseStream(&stream);
    // An empty result or one too long for the 32-bit size is treated as a failed read.
    if (result == EngineResult::kOk && (length <= 0 || length > INT32_MAX))
        result = kSubsetRead;
    if (result != EngineResult::kOk) {
        delete[] bytes;
        return result;
    }
    out->data = bytes;
    out->size = int32_t(length);
    std::wcscpy(out->fileType, L"ttf");
    return EngineResult::kOk;
}

// Builds the cluster's index in memory, stores it as a part of the target package, and then lets
// the live cluster and the font cache go over to it. It relies on sealed collection, since the
// pairs written here and the glyph numbers already put into the text units have to agree.
int CXEKFontSubsetter::WriteCluster(XEKClusterRecord& record)
{
    if (record.path.IsEmpty())
        return kEmptyClusterPath;
    CXEKDocContext* context = GetContext();
    CVPKPackage* target = context != nullptr ? context->GetTargetPackage() : nullptr;
    if (target == nullptr)
        return EngineResult::kInvalidArgument;
    if (record.subsets.empty()) {
        // Every font failed to realize: no empty cluster is left behind.
        target->RemovePart(record.path);
        if (record.cluster != nullptr)
            record.cluster->pendingSubset = false;
        return EngineResult::kOk;
    }
    auto file = std::unique_ptr<CEFCIndexFile>(new (std::nothrow) CEFCIndexFile());
    if (!file)
        return EngineResult::kOutOfMemory;
    for (const XEKSubsetRecord* subset : record.subsets) {
        std::vector<EFCPair> pairs;
        try {
            pairs.reserve(subset->characters.size());
            // Characters are numbered upwards from kFirstSubsetGlyph: 65, 66 and 90 get that
            // number, the next and the one after. Directly named glyphs get no pair, because the
            // text refers to them by number; MapGlyph places them after the last character.
            uint32_t glyph = kFirstSubsetGlyph;
            for (int32_t character : subset->characters)
                pairs.push_back(EFCPair{uint32_t(character), glyph++});
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        int pairIndex = 0;
        if (file->AddPairArray(EFCPairArrayRecord{pairs.data(), uint32_t(pairs.size()), 0, 4}, &pairIndex) !=
            EngineResult::kOk)
            return kAddPairs;
        ProgramHolder program;
        if (const int made = MakeProgram(*subset, &program.program); made != EngineResult::kOk)
            return Propagate(made, kMakeProgram);
        int blobIndex = 0;
        if (file->AddBlob(EFCBlobRecord{program.program.data, uint32_t(program.program.size)}, &blobIndex) !=
            EngineResult::kOk)
            return kAddProgram;
        int number = 0;
        // The font was given its entry number in AddFont, long before this point. A different
        // number here would make it draw from another font's subset, so a mismatch counts as a
        // failure.
        if (file->AddEntry(blobIndex, pairIndex, &number) != EngineResult::kOk || number != subset->entryIndex)
            return kAddEntry;
    }
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamDynamicMemory, nullptr, kEosOpenNone) != EngineResult::kOk)
        return kNoStream;
    // The index is written first and the stream then opened for reading, as WritePartFromStream
    // takes its bytes from it. If the write fails, the open is not tried.
    int result = file->Write(stream) == EngineResult::kOk && stream->Open(kEosOpenRead) == EngineResult::kOk
                     ? EngineResult::kOk
                     : kIndexWrite;
    if (result == EngineResult::kOk) {
        const CXEKPartKey key =
            context->GetPartKeyIfActive(record.keySegment, record.path.GetString(), record.keySegment);
        result = Propagate(context->WritePartFromStream(record.path.GetString(), stream, key, kXEKFilterDeflate),
                           kPartWrite);
    }
    ReleaseStream(&stream);
    // On failure pendingSubset is still set, so the part's own writers go on leaving the cluster's
    // part alone.
    if (result != EngineResult::kOk)
        return result;
    // Drawing after the save uses the subsets: the cluster keeps what it
    // wrote, and the fonts' faces are opened again from it.
    if (record.cluster != nullptr) {
        record.cluster->pendingSubset = false;
        // The index just written moves into the cluster, which spares reading the part back. A
        // failure here is kept in result and returned after the fonts below have been registered
        // again.
        result = record.cluster->LoadIndexFile(std::move(file));
    }
    if (CXEKFontCache* cache = context->GetFontCache()) {
        // Comes after LoadIndexFile, because the faces are opened again from the new index.
        // m_fonts holds the fonts of all clusters, so those of other clusters are passed over, as
        // are fonts the cache does not know.
        for (const auto& [fontId, stored] : m_fonts) {
            if (stored.clusterId != record.id)
                continue;
            if (CXEKFont* font = cache->FindFont(fontId)) {
                cache->RemoveFont(font);
                cache->RegisterFont(font);
            }
        }
    }
    return result;
}

// Seals the collection if that has not happened yet, then writes the clusters one after another.
// The first failure ends the loop and is returned; clusters written before it stay in the package.
int CXEKFontSubsetter::WriteSubsets()
{
    FinishCollection();
    if (m_clusters.empty() || m_fonts.empty())
        return EngineResult::kOk;
    // The map is ordered by cluster ID already.
    for (auto& [id, record] : m_clusters)
        if (const int result = WriteCluster(record); result != EngineResult::kOk)
            return result;
    return EngineResult::kOk;
}
