/*
 * Loads the index file of an embedded font cluster and keeps, per font, a table of code and glyph
 * pairs sorted by code beside a pointer to the font program. FinishLoad settles the part name
 * first, because Load opens the part by that name; Load then hands the parsed index to
 * LoadIndexFile, which builds the views. GetCodeMap and GetCodes load on first use, so callers
 * need not call Load themselves. Edited pairs live in the views until SyncIndexFile copies them
 * back into the index.
 */
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

namespace {

constexpr int kFontFileFile = EngineResult::LocationFile::kXEKFontFile;
constexpr int kNoResourcePart = EngineResult::Location(kFontFileFile, 67);
constexpr int kEagerLoadFailed = EngineResult::Location(kFontFileFile, 80);
constexpr int kRegisterFailed = EngineResult::Location(kFontFileFile, 83);
constexpr int kReadFailed = EngineResult::Location(kFontFileFile, 111);
constexpr int kBadFont = EngineResult::Location(kFontFileFile, 166);

} // namespace

// Bisects, so the pairs must be sorted by code. A null view and an absent code both give 0, the
// same answer as a pair that maps to glyph 0.
uint32_t XEKCodeMapFind(const XEKCodeMapView* view, uint32_t code)
{
    if (view == nullptr)
        return 0;
    const auto it = std::lower_bound(view->pairs.begin(), view->pairs.end(), code,
                                     [](const EFCPair& pair, uint32_t c) { return pair.first < c; });
    return it != view->pairs.end() && it->first == code ? it->second : 0;
}

uint32_t XEKCodeMapCount(const XEKCodeMapView* view) { return view != nullptr ? uint32_t(view->pairs.size()) : 0; }

// The index counts from 0 in ascending code order. Past the end the answer is 0, which looks like
// a stored code 0, so bound a loop by XEKCodeMapCount and not by a zero result.
uint32_t XEKCodeMapCodeAt(const XEKCodeMapView* view, uint32_t index)
{
    return view != nullptr && index < view->pairs.size() ? view->pairs[index].first : 0;
}

CXEKFontFile::~CXEKFontFile() = default;

int CXEKFontFile::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKResourcePart* part = collection->GetResourcePart();
    if (part == nullptr)
        return kNoResourcePart;
    // An empty name is reported but does not end the call: the cluster is still registered, unless
    // the context loads at once and Load fails on the same empty name.
    if (baseLoc.IsEmpty()) {
        XEKReportModelError(this, kInvalidFileName, nullptr, id, kXEKDiagError);
    } else {
        CWideString folder;
        GetParentFolder(part->GetPartName(), folder);
        CombinePath(baseLoc, folder);
    }
    // A context that loads at once reads the cluster while its part is at hand.
    if (GetContext() != nullptr && GetContext()->GetLoadImmediately()) {
        const int loaded = Load();
        if (loaded != EngineResult::kOk)
            return EngineResult::Propagate(loaded, kEagerLoadFailed);
    }
    return EngineResult::Propagate(RegisterId(collection), kRegisterFailed);
}

void CXEKFontFile::CollectPartNames(std::vector<CWideString>& names) const
{
    if (!baseLoc.IsEmpty())
        names.push_back(baseLoc);
}

// Entries count from 1, so m_fonts[0] goes to entry 1. Null slots are passed over and keep what
// the index read. m_modified stays set, so each later call copies the pairs again. The cluster
// keeps ownership of the returned index.
CEFCIndexFile* CXEKFontFile::SyncIndexFile()
{
    if (!m_indexFile)
        return nullptr;
    for (size_t n = 0; m_modified && n < m_fonts.size(); ++n) {
        if (m_fonts[n] && m_indexFile->SetEntryPairs(int(n + 1), m_fonts[n]->pairs.data(),
                                                     uint32_t(m_fonts[n]->pairs.size())) != EngineResult::kOk)
            return nullptr;
    }
    return m_indexFile.get();
}

int CXEKFontFile::Load()
{
    if (m_loaded)
        return EngineResult::kOk;
    // Set before the read, so a failed read is not tried again: later calls return kOk with no
    // index and no fonts, and callers have to test for those.
    m_loaded = true;
    CXEKDocContext* context = GetContext();
    IEosStream* stream = nullptr;
    if (context != nullptr && !baseLoc.IsEmpty()) {
        const CXEKPartKey key = context->GetPartKey(keySegment, baseLoc.GetString(), keySegment);
        // The package owns the streams it hands out: they are closed, never deleted.
        if (context->OpenPartStream(baseLoc.GetString(), key, &stream, true) != EngineResult::kOk)
            stream = nullptr;
    }
    if (stream == nullptr) {
        XEKReportModelError(this, kInvalidFileName, nullptr, id, kXEKDiagError);
        return kInvalidFileName;
    }
    auto file = std::unique_ptr<CEFCIndexFile>(new (std::nothrow) CEFCIndexFile());
    int result = file ? file->Read(stream) : EngineResult::kOutOfMemory;
    // Closed before the result is tested, so a failed read gives the stream back too.
    stream->Close();
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kReadFailed);
    return LoadIndexFile(std::move(file));
}

// Takes ownership of the index and replaces what was loaded before. The subsetter also calls it
// with an index it has just written; setting m_loaded keeps a later Load from reading the part
// over it.
int CXEKFontFile::LoadIndexFile(std::unique_ptr<CEFCIndexFile> file)
{
    m_loaded = true;
    m_fonts.clear();
    m_fontCount = 0;
    m_indexFile = std::move(file);
    if (!m_indexFile)
        return EngineResult::kInvalidArgument;
    try {
        const int count = m_indexFile->GetEntryCount();
        // All slots exist before any is filled, so a rejected entry leaves a null and later fonts
        // keep their numbers: with entry 2 of 3 empty, font 3 is still at index 2.
        m_fonts.resize(size_t(count));
        m_fontCount = uint32_t(count);
        for (int n = 1; n <= count; ++n) {
            EFCEntryRecord entry;
            if (m_indexFile->GetEntry(n, &entry) != EngineResult::kOk || entry.pBlob == nullptr ||
                entry.nBlobLength == 0) {
                XEKReportModelError(this, kBadEntry, nullptr, n, kXEKDiagWarning);
                continue;
            }
            auto view = std::make_unique<XEKCodeMapView>();
            view->pairs.assign(entry.pPairs, entry.pPairs + entry.nPairCount);
            // Lookups bisect: a damaged entry out of order is put in order,
            // the first pair of a repeated code kept.
            std::stable_sort(view->pairs.begin(), view->pairs.end(),
                             [](const EFCPair& a, const EFCPair& b) { return a.first < b.first; });
            // Pairs (65,3) (40,7) (65,9) are sorted to (40,7) (65,3) (65,9), and this leaves
            // (40,7) (65,3).
            view->pairs.erase(std::unique(view->pairs.begin(), view->pairs.end(),
                                          [](const EFCPair& a, const EFCPair& b) { return a.first == b.first; }),
                              view->pairs.end());
            // The program is not copied: the view points at the bytes the index handed out, so a
            // view must not outlive m_indexFile.
            view->program = entry.pBlob;
            view->programSize = entry.nBlobLength;
            m_fonts[size_t(n - 1)] = std::move(view);
        }
    } catch (const std::bad_alloc&) {
        m_fonts.clear();
        m_fontCount = 0;
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Fonts count from 1. Load's result can be dropped because a failed load leaves m_fonts empty, and
// the range test then refuses every number. Null may also be the slot of a rejected entry.
const XEKCodeMapView* CXEKFontFile::GetCodeMap(int number)
{
    Load();
    if (number < 1 || uint32_t(number) > m_fontCount || size_t(number) > m_fonts.size())
        return nullptr;
    return m_fonts[size_t(number - 1)].get();
}

// With null codes, count receives the number of pairs. Otherwise it carries the room in and the
// number copied out: for 5 pairs and room for 3, the three lowest codes are copied and count stays
// 3. Negative room counts as 0, and a short buffer is no error.
int CXEKFontFile::GetCodes(int number, uint32_t* codes, int32_t* count)
{
    if (count == nullptr)
        return EngineResult::kInvalidArgument;
    const XEKCodeMapView* view = GetCodeMap(number);
    if (view == nullptr)
        return kBadFont;
    const uint32_t pairs = XEKCodeMapCount(view);
    if (codes == nullptr) {
        *count = int32_t(std::min<uint32_t>(pairs, INT32_MAX));
        return EngineResult::kOk;
    }
    const uint32_t copied = std::min<uint32_t>(pairs, uint32_t(std::max<int32_t>(*count, 0)));
    for (uint32_t i = 0; i < copied; ++i)
        codes[i] = view->pairs[i].first;
    *count = int32_t(copied);
    return EngineResult::kOk;
}
