// Part lookup and reading: paths, the entries a part resolves to, opening
// them through their filters, the stream cache, the queries over the name
// index, checksum verification.
#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/MD5.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKIndexSection.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKPartPath.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

// Turns a part path into readable data: the path is normalised, looked up in the name index, and
// reduced to the entries that make up its current content. OpenPartData then picks the cheapest
// source: a cached record, a clone of the entry's stream, a filter chain, or decoded bytes in a
// temporary file. Streams, reads and extractions go through it and share m_streamCache and
// m_readTemps. Methods that take a raw path lock m_lock, mostly for writing because lookups load
// blocks and fill the cache, while the internal helpers take no lock and rely on their caller. The
// index queries and checksum checks bypass the cache.
constexpr int kVPKPackageReadFile = EngineResult::LocationFile::kVPKPackageRead;
constexpr int kNoResultStream = Location(kVPKPackageReadFile, 10);
constexpr int kFirstCodeMismatch = Location(kVPKPackageReadFile, 11);
constexpr int kCloneFailed = Location(kVPKPackageReadFile, 12);
constexpr int kPieceOpenFailed = Location(kVPKPackageReadFile, 20);
constexpr int kPieceCopyFailed = Location(kVPKPackageReadFile, 21);
constexpr int kTempOpenFailed = Location(kVPKPackageReadFile, 22);
constexpr int kWindowFailed = Location(kVPKPackageReadFile, 23);
constexpr int kNoSizeKnown = Location(kVPKPackageReadFile, 30);
constexpr int kPackageReadOpenFailed = Location(kVPKPackageReadFile, 31);
constexpr int kPackageReadFailed = Location(kVPKPackageReadFile, 32);
constexpr int kExtractNoWorkFolder = Location(kVPKPackageReadFile, 40);
constexpr int kExtractCopyFailed = Location(kVPKPackageReadFile, 41);
constexpr int kLocationRemoved = Location(kVPKPackageReadFile, 50);
constexpr int kLocationNotInFile = Location(kVPKPackageReadFile, 51);
constexpr int kLocationLoadFailed = Location(kVPKPackageReadFile, 52);
constexpr int kVerifyLoadFailed = Location(kVPKPackageReadFile, 60);
constexpr int kInfoLoadFailed = Location(kVPKPackageReadFile, 70);

// Shared temporary files grow to this size before another is started.
constexpr int64_t kMaxSharedTemp = 0x40000000;
// Stored blocks up to this size are read into memory to be decoded.
constexpr int64_t kCopiedBlockLimit = 65536;

// Compares a cached record's key with the one in the request. A missing request, a missing key and
// a key of length zero or less all count as no key, which a record stores as an empty vector.
// KeyOf applies the same conditions, so the two must change together or keyed records would stop
// matching.
bool SameKey(const std::vector<unsigned char>& stored, const VPKPartRequest* request)
{
    const VPKPartKey* key = request != nullptr ? request->key : nullptr;
    if (key == nullptr || key->keyBytes == nullptr || key->keyLength <= 0)
        return stored.empty();
    // The sizes are compared first, so memcmp reads no further than the request's key buffer.
    return stored.size() == static_cast<size_t>(key->keyLength) &&
           std::memcmp(stored.data(), key->keyBytes, stored.size()) == 0;
}

// Copies the key bytes for storage in a cache record, because the record can outlive the buffer
// the caller passed in.
std::vector<unsigned char> KeyOf(const VPKPartRequest* request)
{
    const VPKPartKey* key = request != nullptr ? request->key : nullptr;
    if (key == nullptr || key->keyBytes == nullptr || key->keyLength <= 0)
        return {};
    return std::vector<unsigned char>(key->keyBytes, key->keyBytes + key->keyLength);
}

// A part exists when its newest entry carries data.
bool Exists(const CVPKEntryList& list)
{
    // Only the last entry counts, since lists run from oldest to newest. A part with older data
    // but a newest entry without a block does not exist.
    return !list.empty() && list.back()->present && VPKKind::HasBlock(list.back()->kind);
}

} // namespace

// The name index and the stream cache are both keyed by this normalised form, so a raw path has to
// pass through here before either is searched.
int CVPKPackage::Normalize(const CWideString& path, CWideString* out) const
{
    return NormalizePartPath(path, m_currentFolder, out);
}

// Returns null for an index outside m_sections, and callers test for that. The negative check
// comes before the cast to an unsigned type.
CVPKIndexSection* CVPKPackage::SectionOf(const CVPKEntry* entry) const
{
    if (entry->sectionIndex < 0 || static_cast<size_t>(entry->sectionIndex) >= m_sections.size())
        return nullptr;
    return m_sections[static_cast<size_t>(entry->sectionIndex)].get();
}

// Loads an entry's block on first use. A non-null stream marks an entry as already loaded, so
// repeated calls cost nothing; otherwise both the owning section and an open package stream are
// needed.
int CVPKPackage::EnsureBlock(CVPKEntry* entry)
{
    if (entry->stream != nullptr)
        return kOk;
    CVPKIndexSection* section = SectionOf(entry);
    if (section == nullptr || m_stream == nullptr)
        return VPKResult::kUnreadableData;
    return section->LoadBlock(m_stream, PackageStreamSize(), entry);
}

// Gathers the entries a read has to join, returned oldest first. It walks from the newest entry
// back, collecting appends until it meets an entry of another kind. With whole, whole, append,
// append, the result is the second whole followed by the two appends. An empty result is reported
// as kNoPart. It can change request->code, so callers must read the code afterwards.
int CVPKPackage::CollectReadEntries(const CVPKEntryList& list, int sectionLimit, VPKPartRequest* request, EntryList* out)
{
    out->clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CVPKEntry* entry = *it;
        // A limit of 2 keeps sections 0 and 1; zero or less means no limit. This lets a part be
        // read as it stood before later sections were added.
        if (sectionLimit > 0 && entry->sectionIndex >= sectionLimit)
            continue;
        // An entry that is not present is passed over and the walk goes on, whereas a kind without
        // a block ends it.
        if (!entry->present)
            continue;
        if (!VPKKind::HasBlock(entry->kind))
            break;
        const int result = EnsureBlock(entry);
        if (result != kOk)
            return result;
        out->push_back(entry);
        // A request may ask for data with its first code still applied. If one of the pieces does
        // not start with that code, the whole request falls back to full decoding, because joining
        // pieces in different states would give unusable data. The caller learns of it through
        // request->code.
        if (request != nullptr && request->code != 0 && request->code != kCodeEndOfList &&
            (entry->ecs.GetCount() == 0 || entry->ecs.Get(0) != request->code))
            request->code = kCodeEndOfList;
        // Any kind other than an append starts the content afresh, so older entries no longer
        // matter.
        if (entry->kind != VPKKind::kAppend)
            break;
    }
    if (out->empty())
        return VPKResult::kNoPart;
    // The walk collected newest first, but the pieces must be joined in the order they were
    // appended.
    std::reverse(out->begin(), out->end());
    return kOk;
}

// Looks for a cached record that matches the section limit, code and key. A part can have several
// records, one for each combination that was asked for. Returns null when none fits, and the
// caller then builds one.
VPKStreamRecord* CVPKPackage::FindCachedRecord(const CWideString& name, int sectionLimit, VPKPartRequest* request,
                                               bool materialise)
{
    const auto it = m_streamCache.find(name);
    if (it == m_streamCache.end())
        return nullptr;
    const uint8_t code = request != nullptr ? request->code : kCodeEndOfList;
    auto usable = [&](VPKStreamRecord* record, uint8_t wanted) {
        if (record->invalid || record->stream == nullptr || record->sectionLimit != sectionLimit ||
            record->code != wanted || !SameKey(record->keyBytes, request))
            return false;
        // With materialise set, a record that is not its own backing is turned down, in line with
        // OpenPartData, which then decodes the data instead of handing out a filter chain.
        if (materialise && !record->IsOwnBacking())
            return false;
        // A trial open shows whether the stream still works. A record that fails is marked invalid
        // and skipped by later lookups, but stays in the list, since the loops below are iterating
        // over it.
        if (record->stream->Open(kEosOpenRead) != kOk) {
            record->invalid = true;
            return false;
        }
        record->stream->Close();
        return true;
    };
    for (const auto& record : it->second)
        if (usable(record.get(), code))
            return record.get();
    // An earlier request with this code may have fallen back to full decoding in
    // CollectReadEntries and been cached under kCodeEndOfList. Searching for that record as well
    // avoids decoding again, and the request's code is updated just as it would be there.
    if (code != 0 && code != kCodeEndOfList) {
        for (const auto& record : it->second) {
            if (usable(record.get(), kCodeEndOfList)) {
                request->code = kCodeEndOfList;
                return record.get();
            }
        }
    }
    return nullptr;
}

// Opens one entry through the filters its codes call for. For stored codes A, B: request code 0
// builds no code filters and gives the stored bytes, code A leaves A in place and undoes only B,
// and kCodeEndOfList undoes both. The stream and what it reads from are placed in record.
int CVPKPackage::OpenEntryData(CVPKEntry* entry, const VPKPartRequest* request, VPKStreamRecord* record)
{
    const uint8_t code = request != nullptr ? request->code : kCodeEndOfList;
    const VPKPartKey* key = request != nullptr ? request->key : nullptr;
    std::vector<VPKFilterSpec> list;
    if (code != 0) {
        int first = 0;
        if (code != kCodeEndOfList) {
            // CollectReadEntries has already switched mismatched requests to kCodeEndOfList, so
            // this check catches an entry that did not come through it.
            if (entry->ecs.GetCount() == 0 || entry->ecs.Get(0) != code)
                return kFirstCodeMismatch;
            first = 1;
        }
        for (int i = first; i < entry->ecs.GetCount(); ++i) {
            const int c = entry->ecs.Get(i);
            // The key goes to the cipher filter alone; other filters get null.
            list.push_back({c, c == kCodeCipher ? key : nullptr});
        }
    }
    // The list handed to BuildFilterChain ends with this marker even when no filter was added.
    list.push_back({kCodeEndOfList, nullptr});
    // A small block is copied out through the package stream, whose buffer
    // holds it together with its header and its neighbours; a window of its
    // own would fill a whole buffer from the file for a few bytes.
    IEosStream* base = nullptr;
    // A block of exactly 65536 bytes is still copied, while one byte more goes through a clone. An
    // entry without a valid data offset also takes the clone.
    if (entry->dataOffset >= 0 && entry->dataLength <= kCopiedBlockLimit && m_stream != nullptr) {
        try {
            // The extra byte keeps the vector non-empty for a block of length zero, so data()
            // gives a usable pointer. The bytes live in the record so that they last as long as
            // the stream made over them.
            record->bytes.resize(static_cast<size_t>(entry->dataLength) + 1);
        } catch (...) {
            return kOutOfMemory;
        }
        if (ReadAt(m_stream, entry->dataOffset, record->bytes.data(), entry->dataLength))
            base = CEosMemoryStream::Create(record->bytes.data(), entry->dataLength, entry->dataLength);
    }
    // Reached for large blocks and also when the copy could not be read or wrapped, so a failed
    // copy is not yet an error.
    if (base == nullptr) {
        // Swapping with an empty vector releases the memory; clear() would keep the capacity.
        std::vector<unsigned char>().swap(record->bytes);
        base = entry->stream != nullptr ? entry->stream->Clone() : nullptr;
    }
    if (base == nullptr)
        return kCloneFailed;
    record->stream = base;
    record->backing = base;
    return BuildFilterChain(this, record, list.data(), static_cast<int>(list.size()), false);
}

// Gives the shared temporary file that new data should be appended to. The newest file is at the
// front of the list and is the one kept open, so it is the only candidate for reuse.
int CVPKPackage::NextSharedTemp(RecordList& temps, VPKStreamRecord** out)
{
    *out = nullptr;
    if (!temps.empty()) {
        VPKStreamRecord* newest = temps.front().get();
        // The size is tested before appending, so a file can end up larger than the limit. One
        // holding exactly 0x40000000 bytes, or 1 GiB, is used again, and one byte more starts a
        // new file.
        if (newest->stream != nullptr && newest->stream->IsOpen() && newest->stream->GetSize() <= kMaxSharedTemp) {
            *out = newest;
            return kOk;
        }
    }
    std::unique_ptr<VPKStreamRecord> record(new (std::nothrow) VPKStreamRecord());
    if (!record)
        return kOutOfMemory;
    const int result = MakeTempStream(&record->stream, &record->tempPath);
    if (result != kOk)
        return result;
    record->backing = record->stream;
    if (record->stream->Open(kEosOpenTruncRW) != kOk)
        return VPKResult::kNoTempStream;
    try {
        temps.insert(temps.begin(), std::move(record));
    } catch (...) {
        return kOutOfMemory;
    }
    // The former newest file has moved to index 1. It is closed because nothing more will be
    // appended, but its record stays in the list because windows over it may still be in the
    // cache.
    if (temps.size() > 1 && temps[1]->stream != nullptr)
        temps[1]->stream->Close();
    *out = temps.front().get();
    return kOk;
}

// Decodes the pieces one after another into a single stream and leaves it in record. In a shared
// file the part is the range between the end before the first piece and the end after the last,
// exposed as a window.
int CVPKPackage::DecodePieces(const EntryList& pieces, const VPKPartRequest* request, bool privateCopy,
                              VPKStreamRecord* record)
{
    // The pieces go to the end of a shared temporary file, or, with private
    // copy or without a work folder, into a stream of their own (a window on
    // a clone of a shared memory stream would copy all of it).
    const bool shared = !privateCopy && HasWorkFolder();
    VPKStreamRecord* temp = nullptr;
    std::unique_ptr<VPKStreamRecord> own;
    if (shared) {
        const int result = NextSharedTemp(m_readTemps, &temp);
        if (result != kOk)
            return result;
    } else {
        // The record is held by a local owner until decoding has succeeded, so each early return
        // disposes of it.
        own.reset(new (std::nothrow) VPKStreamRecord());
        if (!own)
            return kOutOfMemory;
        int result = MakeTempStream(&own->stream, &own->tempPath);
        if (result != kOk)
            return result;
        own->backing = own->stream;
        if (own->stream->Open(kEosOpenTruncRW) != kOk)
            return VPKResult::kNoTempStream;
        temp = own.get();
    }
    IEosStream* sink = temp->stream;
    // A shared file already holds other parts, so writing has to start at its end.
    if (sink->Seek(0, kEosSeekEnd) != kOk)
        return kTempOpenFailed;
    const int64_t start = sink->Tell();
    for (CVPKEntry* entry : pieces) {
        // The record is local to the loop, so one piece's filters and buffers are released before
        // the next piece is opened.
        VPKStreamRecord piece;
        int result = OpenEntryData(entry, request, &piece);
        if (result != kOk)
            return result;
        result = piece.stream->Open(kEosOpenRead);
        if (result != kOk)
            return Propagate(result, kPieceOpenFailed);
        result = CopyStream(sink, piece.stream, nullptr, kEosSeekEnd, kEosSeekBegin, 0, 0);
        piece.stream->Close();
        // Each piece is flushed so that the window, which reads through a separate clone, does not
        // depend on data still buffered in the sink. A failed flush leaves result at kOk, hence
        // the substitution of kFailed below.
        if (result != kOk || sink->Flush() != kOk) {
            // Whatever this piece appended stays unused in a shared file.
            return Propagate(result == kOk ? kFailed : result, kPieceCopyFailed);
        }
    }
    if (sink->Seek(0, kEosSeekEnd) != kOk)
        return kTempOpenFailed;
    // If the file held 1000 bytes and the pieces decode to 300 and 200, start is 1000 and length
    // is 500, and the window covers bytes 1000 to 1499.
    const int64_t length = sink->Tell() - start;
    if (!shared) {
        sink->Close();
        record->stream = own->stream;
        record->backing = own->stream;
        record->tempPath = own->tempPath;
        // The stream and its path now belong to the caller's record, so they are emptied in own
        // before it is destroyed.
        own->stream = nullptr;
        own->tempPath.Clear();
        return kOk;
    }
    // The window gets a clone so that reading the part does not move the sink's position, which
    // later parts append through.
    IEosStream* clone = sink->Clone();
    if (clone == nullptr)
        return kCloneFailed;
    EosSubStreamParam param{clone, start, length};
    IEosStream* window = nullptr;
    const int result = CreateStream(&window, kEosStreamSubStream, &param, kEosOpenNone);
    if (result != kOk)
        return Propagate(result, kWindowFailed);
    record->stream = window;
    record->backing = window;
    return kOk;
}

// Finds or builds the cache record for an already normalised name. The returned record belongs to
// m_streamCache and is valid until that name is released or the cache is dropped. With privateCopy
// the data is decoded into a stream of its own, as ExtractInternal needs when it hands out a
// temporary file.
int CVPKPackage::OpenPartData(const CWideString& name, int sectionLimit, VPKPartRequest* request, bool materialise,
                              bool privateCopy, VPKStreamRecord** out)
{
    *out = nullptr;
    // A private copy skips the cache, where a match might be a window on a shared file with no
    // path of its own.
    if (!privateCopy) {
        VPKStreamRecord* cached = FindCachedRecord(name, sectionLimit, request, materialise);
        if (cached != nullptr) {
            *out = cached;
            return kOk;
        }
    }
    const CVPKNameIndex::Part* found = m_nameIndex.Find(name);
    if (found == nullptr)
        return VPKResult::kNoPart;
    EntryList pieces;
    int result = CollectReadEntries(found->entries, sectionLimit, request, &pieces);
    if (result != kOk)
        return result;

    std::unique_ptr<VPKStreamRecord> record(new (std::nothrow) VPKStreamRecord());
    if (!record)
        return kOutOfMemory;
    // Read only now, because CollectReadEntries may have changed the request to full decoding, and
    // the record must be cached under the code that was really used.
    const uint8_t code = request != nullptr ? request->code : kCodeEndOfList;
    bool direct = false;
    if (pieces.size() == 1 && !privateCopy) {
        CVPKEntry* entry = pieces.front();
        const ECSList& ecs = entry->ecs;
        // In these three cases the stored bytes are already what was asked for: nothing is
        // encoded, the raw block is wanted, or the single code is the one the caller will undo. A
        // clone is enough and no filter is needed.
        if (ecs.GetCount() == 0 || code == 0 || (ecs.GetCount() == 1 && ecs.Get(0) == code)) {
            record->stream = entry->stream->Clone();
            if (record->stream == nullptr)
                return kCloneFailed;
            record->backing = record->stream;
            direct = true;
        } else if (!materialise) {
            // Decoding while reading avoids a temporary file, but only a caller that did not ask
            // for materialise can accept such a stream.
            result = OpenEntryData(entry, request, record.get());
            if (result != kOk)
                return result;
            direct = true;
        }
    }
    // Still empty for several pieces, for a private copy, or for encoded data that must be
    // materialised.
    if (record->stream == nullptr) {
        result = DecodePieces(pieces, request, privateCopy, record.get());
        if (result != kOk)
            return result;
    }
    if (record->stream == nullptr)
        return kNoResultStream;
    // Records are cached closed; each user opens the stream and closes it again.
    record->stream->Close();
    record->code = code;
    record->keyBytes = KeyOf(request);
    record->sectionLimit = sectionLimit;
    // Marks records that read from the entry itself and not from a decoded copy, which is what
    // DropDirectCache selects on.
    record->direct = direct;
    try {
        auto& list = m_streamCache[name];
        list.push_back(std::move(record));
        *out = list.back().get();
    } catch (...) {
        return kOutOfMemory;
    }
    return kOk;
}

// Same as OpenPartData for a raw path, without the private copy option. Callers may use the
// record's stream without a null check when this returns kOk.
int CVPKPackage::OpenPathData(const CWideString& path, int sectionLimit, VPKPartRequest* request, bool materialise,
                              VPKStreamRecord** out)
{
    CWideString name;
    int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    result = OpenPartData(name, sectionLimit, request, materialise, false, out);
    if (result == kOk && (*out)->stream == nullptr)
        return kNoResultStream;
    return result;
}

// Hands out the stream held by the cached record, not a copy. The caller must not delete it, and
// two callers with equal requests can receive the same stream and share its position.
int CVPKPackage::OpenPartStream(const CWideString& path, IEosStream** out, int sectionLimit, VPKPartRequest* request,
                                bool materialise)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (out == nullptr)
        return kInvalidArgument;
    *out = nullptr;
    VPKStreamRecord* record = nullptr;
    const int result = OpenPathData(path, sectionLimit, request, materialise, &record);
    if (result != kOk)
        return result;
    *out = record->stream;
    return kOk;
}

// Copies up to *size bytes into buffer and sets *size to the count delivered. With a null buffer
// it reports the full size, so a caller can ask first, allocate, then read. When an error is
// returned, *size is left as it was.
int CVPKPackage::ReadPart(const CWideString& path, void* buffer, int64_t* size, int sectionLimit,
                          VPKPartRequest* request)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (size == nullptr)
        return kInvalidArgument;
    VPKStreamRecord* record = nullptr;
    int result = OpenPathData(path, sectionLimit, request, true, &record);
    if (result != kOk)
        return result;
    IEosStream* stream = record->stream;
    int64_t partSize = stream->GetSize();
    // Some streams report a negative size until they are opened, so it is asked for once more
    // while open.
    if (partSize < 0) {
        if (stream->Open(kEosOpenRead) == kOk) {
            partSize = stream->GetSize();
            stream->Close();
        }
        if (partSize < 0)
            return kNoSizeKnown;
    }
    if (buffer == nullptr) {
        *size = partSize;
        return kOk;
    }
    if (*size <= 0) {
        *size = 0;
        return kOk;
    }
    // A 100 byte buffer for a 40 byte part reads 40, and a 10 byte buffer reads the first 10.
    const int64_t wanted = std::min(*size, partSize);
    result = stream->Open(kEosOpenRead);
    if (result != kOk)
        return Propagate(result, kPackageReadOpenFailed);
    int64_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // A single Read may deliver less than asked, so reading goes on until the wanted count is
    // reached. An early end without an error still succeeds, with the smaller count in *size.
    while (done < wanted) {
        int64_t got = 0;
        result = stream->Read(bytes + done, wanted - done, &got);
        if (result != kOk || got <= 0)
            break;
        done += got;
    }
    stream->Close();
    if (result != kOk)
        return Propagate(result, kPackageReadFailed);
    *size = done;
    return kOk;
}

// Returns a part's block exactly as stored, along with the codes needed to decode it. This works
// only for a part made of one entry that already lies in the package file; others get kFailed.
int CVPKPackage::ReadStoredBlock(const CWideString& path, std::vector<uint8_t>& out, ECSList* codes)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    out.clear();
    CWideString name;
    int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    const CVPKNameIndex::Part* found = m_nameIndex.Find(name);
    if (found == nullptr)
        return VPKResult::kNoPart;
    EntryList pieces;
    // Code 0 asks for stored bytes, and CollectReadEntries leaves that value alone.
    VPKPartRequest request{0, nullptr};
    if ((result = CollectReadEntries(found->entries, 0, &request, &pieces)) != kOk)
        return result;
    const CVPKEntry* entry = pieces.size() == 1 ? pieces.front() : nullptr;
    const CVPKIndexSection* section = entry != nullptr ? SectionOf(entry) : nullptr;
    // An unsaved section has no block in the package stream to read from.
    if (section == nullptr || section->IsUnsaved() || !entry->blockKnown || m_stream == nullptr)
        return kFailed;
    try {
        out.resize(static_cast<size_t>(entry->dataLength));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    if (!ReadAt(m_stream, entry->dataOffset, out.data(), entry->dataLength)) {
        out.clear();
        return kPackageReadFailed;
    }
    if (codes != nullptr)
        *codes = entry->ecs;
    return kOk;
}

int CVPKPackage::ExtractPart(const CWideString& path, CWideString& target, int sectionLimit, VPKPartRequest* request)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CWideString name;
    const int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    return ExtractInternal(name, target, sectionLimit, request);
}

// Works in two ways depending on target. If it is empty, the part is decoded to a temporary file
// in the work folder and target receives its path; otherwise the part is written to the named
// file.
int CVPKPackage::ExtractInternal(const CWideString& name, CWideString& target, int sectionLimit,
                                 VPKPartRequest* request)
{
    if (target.IsEmpty()) {
        if (!HasWorkFolder())
            return kExtractNoWorkFolder;
        // A decoded private copy already in the cache is handed out as it is.
        const auto cached = m_streamCache.find(name);
        const uint8_t code = request != nullptr ? request->code : kCodeEndOfList;
        if (cached != m_streamCache.end()) {
            for (const auto& record : cached->second) {
                // Only records with a file of their own have a path; windows on a shared file
                // leave it empty. The file's existence is checked because it could have been
                // deleted since it was cached.
                if (!record->tempPath.IsEmpty() && !record->invalid && record->code == code &&
                    record->sectionLimit == sectionLimit && SameKey(record->keyBytes, request) &&
                    FileExists(record->tempPath.GetString())) {
                    target = record->tempPath;
                    return kOk;
                }
            }
        }
        VPKStreamRecord* record = nullptr;
        const int result = OpenPartData(name, sectionLimit, request, true, true, &record);
        if (result != kOk)
            return result;
        target = record->tempPath;
        return kOk;
    }
    VPKStreamRecord* record = nullptr;
    // The data is copied just once from start to end, so a filter chain will do and no temporary
    // file is forced.
    int result = OpenPartData(name, sectionLimit, request, false, false, &record);
    if (result != kOk)
        return result;
    IEosStream* file = nullptr;
    EosFileStreamParam param{target.GetString(), 0};
    if (CreateStream(&file, kEosStreamFile, &param, kEosOpenWrite) != kOk)
        return VPKResult::kCannotCreateFile;
    std::unique_ptr<IEosStream> owner(file);
    result = record->stream->Open(kEosOpenRead);
    if (result == kOk) {
        result = CopyStream(file, record->stream, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
        record->stream->Close();
    }
    // Written data may still be buffered, so a failing flush counts as a failed extraction.
    if (result == kOk && file->Flush() != kOk)
        result = kFailed;
    // Closed before the error check, since an incomplete file is deleted there and deleting an
    // open file fails on some systems.
    file->Close();
    if (result != kOk) {
        RemoveFile(target.GetString());
        return Propagate(result, kExtractCopyFailed);
    }
    return kOk;
}

// Destroys the name's records, so streams handed out from them must no longer be used. Shared
// temporary files stay, as other parts may have data in them.
void CVPKPackage::ReleasePartCacheOf(const CWideString& name)
{
    const auto it = m_streamCache.find(name);
    if (it == m_streamCache.end())
        return;
    m_streamCache.erase(it);
}

// The path "*" empties the whole cache and is tested before normalising. A path that cannot be
// normalised has nothing cached, so that too returns kOk.
int CVPKPackage::ReleasePartCache(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (path == L"*") {
        DropPartCache();
        return kOk;
    }
    CWideString name;
    if (Normalize(path, &name) == kOk)
        ReleasePartCacheOf(name);
    return kOk;
}

void CVPKPackage::DropPartCache()
{
    // The cached windows go first, then the shared files they read from.
    m_streamCache.clear();
    m_readTemps.clear();
    m_schemaPath.Clear();
}

// Drops the records that read straight from package entries and keeps decoded copies, which do not
// depend on the package stream. Names left without records are removed from the map.
void CVPKPackage::DropDirectCache()
{
    for (auto it = m_streamCache.begin(); it != m_streamCache.end();) {
        RecordList& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::unique_ptr<VPKStreamRecord>& r) { return r->direct; }),
                   list.end());
        it = list.empty() ? m_streamCache.erase(it) : std::next(it);
    }
}

// ---------------------------------------------------------------------------
// Queries over the name index

int CVPKPackage::GetPartDigestFlag(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (!m_header || m_header->version == kVersion10)
        return 0;
    CWideString name;
    if (Normalize(path, &name) != kOk)
        return 0;
    const CVPKNameIndex::Part* part = m_nameIndex.Find(name);
    if (part == nullptr || part->entries.empty())
        return 0;
    // The newest entry decides, whatever its kind.
    return part->entries.back()->digestFlag;
}

// Returns 0 for nothing found, 1 for a folder and 2 for a part.
int CVPKPackage::GetPathKind(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    CWideString name;
    if (Normalize(path, &name) != kOk)
        return 0;
    if (!m_noPartTree) {
        IVPKNode* node = LookupPath(name);
        if (node == nullptr)
            return 0;
        return node->IsFolder() ? 1 : 2;
    }
    const CVPKNameIndex::Part* exact = m_nameIndex.Find(name);
    if (exact != nullptr && Exists(exact->entries))
        return 2;
    // Without the tree only a name ending in '/' can be a folder: the parts
    // below "/a" are below "/a/" too, and "/a" also begins "/ab".
    if (name[static_cast<uint32_t>(name.GetLength() - 1)] != L'/')
        return 0;
    // The filter keeps a folder from being reported when the names below it no longer carry data.
    return m_nameIndex.AnyStartingWith(name, [](const CVPKEntryList& entries) { return Exists(entries); }) ? 1 : 0;
}

// Lists the existing parts below a folder, nested folders included. The folder must end in '/'
// after normalising. Names come out in index order.
int CVPKPackage::ListParts(const CWideString& folder, std::vector<CWideString>& out)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    CWideString name;
    if (Normalize(folder, &name) != kOk || name[static_cast<uint32_t>(name.GetLength() - 1)] != L'/')
        return kFailed;
    out.clear();
    try {
        const auto& ordered = m_nameIndex.Ordered();
        // Names with a common prefix are neighbours in the sorted index, so the scan starts at the
        // first possible match and stops at the first name outside the folder. For "/a/" it takes
        // "/a/b" and "/a/c/d" and ends at "/b".
        for (size_t i = m_nameIndex.LowerBound(ordered, name);
             i < ordered.size() && ordered[i]->name.StartsWith(VPKPartName::Of(name)); ++i)
            if (Exists(ordered[i]->entries))
                out.push_back(ordered[i]->name.ToString());
    } catch (...) {
        return kOutOfMemory;
    }
    return kOk;
}

// Fills info from the entries of a tree node, going from newest to oldest. Needs the part tree. A
// folder gets just its path and flag, and a node without an index entry keeps the default values
// and still returns kOk.
int CVPKPackage::GetNodeInfo(VPKPartInfo* info, IVPKNode* node, int sectionLimit)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (m_noPartTree)
        return kFailed;
    if (info == nullptr || node == nullptr)
        return kInvalidArgument;
    *info = VPKPartInfo();
    node->GetPath(info->path);
    info->isFolder = node->IsFolder();
    if (info->isFolder)
        return kOk;
    const CVPKNameIndex::Part* part = m_nameIndex.Find(info->path);
    if (part == nullptr)
        return kOk;
    bool baseSeen = false;
    for (auto e = part->entries.rbegin(); e != part->entries.rend(); ++e) {
        CVPKEntry* entry = *e;
        if (!entry->present || entry->kind < VPKKind::kWhole || entry->kind > VPKKind::kRemove)
            continue;
        if (sectionLimit > 0 && entry->sectionIndex >= sectionLimit)
            continue;
        // Only the last added section is compared, which is enough when a section's entries are
        // adjacent: sections 2, 2, 1 are listed as 2, 1.
        if (info->sections.empty() || info->sections.back() != entry->sectionIndex)
            info->sections.push_back(entry->sectionIndex);
        if (entry->kind == VPKKind::kRemove) {
            info->removed = true;
            continue;
        }
        info->removed = false;
        const int result = EnsureBlock(entry);
        if (result != kOk)
            return Propagate(result, kInfoLoadFailed);
        // Counts each data entry visited, including those a newer whole entry has replaced. A
        // whole of 100 bytes, a newer whole of 50 and an append of 20 give a total of 170, while
        // storedLength is 50.
        info->totalLength += entry->dataLength;
        const CVPKIndexSection* section = SectionOf(entry);
        // Overwritten on each pass, so the value left at the end is that of the oldest data entry
        // visited, or -1 if its section is unsaved.
        info->blockOffset = section != nullptr && !section->IsUnsaved() ? section->readBase + entry->storedOffset : -1;
        if (!baseSeen && entry->kind != VPKKind::kAppend) {
            baseSeen = true;
            info->storedLength = entry->dataLength;
            info->ecs = entry->ecs;
            info->digestFlag = entry->digestFlag;
        }
    }
    return kOk;
}

int CVPKPackage::GetPartInfo(VPKPartInfo* info, const CWideString& path, int sectionLimit)
{
    if (m_noPartTree)
        return kFailed;
    IVPKNode* node = FindNode(path);
    if (node == nullptr)
        return kFailed;
    return GetNodeInfo(info, node, sectionLimit);
}

// Reports where the block of the part's oldest entry lies in the package file. Later replacements
// and appends are not considered.
int CVPKPackage::GetPartLocation(const CWideString& path, int64_t* offset, int64_t* length)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (offset == nullptr || length == nullptr)
        return kInvalidArgument;
    CWideString name;
    int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    const CVPKNameIndex::Part* part = m_nameIndex.Find(name);
    if (part == nullptr || part->entries.empty())
        return VPKResult::kNoPart;
    CVPKEntry* oldest = part->entries.front();
    if (!VPKKind::HasBlock(oldest->kind))
        return kLocationRemoved;
    const CVPKIndexSection* section = SectionOf(oldest);
    // Offsets have a meaning only for sections that have been written to the file.
    if (section == nullptr || section->IsUnsaved())
        return kLocationNotInFile;
    result = EnsureBlock(oldest);
    if (result != kOk)
        return Propagate(result, kLocationLoadFailed);
    *offset = section->readBase + oldest->storedOffset;
    *length = oldest->dataLength;
    return kOk;
}

// ---------------------------------------------------------------------------
// Checksums

int CVPKPackage::VerifyEntry(CVPKEntry* entry)
{
    // A removal carries no data to check.
    if (entry->kind == VPKKind::kRemove)
        return kOk;
    if (!VPKKind::HasBlock(entry->kind))
        return VPKResult::kBadEntryKind;
    if (entry->stream == nullptr) {
        if (SectionOf(entry) == nullptr)
            return VPKResult::kBadEntryKind;
        const int result = EnsureBlock(entry);
        if (result != kOk)
            return Propagate(result, kVerifyLoadFailed);
    }
    if (entry->stream == nullptr)
        return VPKResult::kUnreadableData;
    if (entry->stream->Open(kEosOpenRead) != kOk)
        return VPKResult::kUnreadableData;
    std::vector<unsigned char> piece(65536);
    unsigned char sum = 0;
    int64_t total = 0;
    for (;;) {
        int64_t got = 0;
        if (entry->stream->Read(piece.data(), static_cast<int64_t>(piece.size()), &got) != kOk) {
            entry->stream->Close();
            return VPKResult::kUnreadableData;
        }
        if (got <= 0)
            break;
        // The sums of the pieces are combined with XOR, so the block need not fit in memory:
        // pieces summing to 0x12 and 0x30 give 0x22.
        sum ^= ByteXorChecksum(piece.data(), got);
        total += got;
    }
    entry->stream->Close();
    // A block that ends early is reported as unreadable before its checksum is looked at.
    if (total != entry->dataLength)
        return VPKResult::kUnreadableData;
    return sum == entry->checksum ? kOk : VPKResult::kDigestMismatch;
}

// Checks the parts in name order and stops at the first failure. A nonzero all covers superseded
// entries too; zero limits the check to those that make up the current content.
int CVPKPackage::VerifyPartChecksums(int all)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (m_sections.empty())
        return kOk;
    for (const CVPKNameIndex::Part* part : m_nameIndex.Ordered()) {
        const CVPKEntryList& list = part->entries;
        if (list.empty())
            continue;
        size_t first = 0;
        if (!all) {
            size_t i = list.size() - 1;
            // Steps back over the trailing appends to the entry they build on. For whole, append,
            // whole, append it stops at index 2, so the last two entries are checked.
            while (i > 0 && list[i]->kind == VPKKind::kAppend) {
                if (!list[i]->present)
                    return VPKResult::kBadEntryKind;
                --i;
            }
            first = i;
        }
        for (size_t i = first; i < list.size(); ++i) {
            // Reading skips entries that are not present, but here one is an error, because its
            // data cannot be vouched for.
            if (!list[i]->present)
                return VPKResult::kBadEntryKind;
            const int result = VerifyEntry(list[i]);
            if (result != kOk)
                return result;
        }
    }
    return kOk;
}
