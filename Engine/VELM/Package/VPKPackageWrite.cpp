// Part writing: creating a package, encoding new parts into temporary
// storage (or straight into a new package's file), recording their entries
// in the unsaved section, removal and re-filtering.
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKIndexSection.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

// Turns part data into package entries: a new package is laid out on a stream, and each later
// write, append, removal or re-filtering becomes an entry in the newest unsaved section. A write
// runs from the caller's source through EncodeData, which pushes it through the filter chain into
// a backing stream, then StoreEncoded, which finds the encoded bytes a lasting place, then
// RegisterEntry, which links the entry to its part name. The outer methods take the write lock and
// the inner ones rely on it being held. The section list, the name index and the write temporaries
// are the state they share, and a header must be present before a section can be added.
constexpr int kVPKPackageWriteFile = EngineResult::LocationFile::kVPKPackageWrite;
// The numbers run in tens by stage: 10 for filter lists, 20 for header and source, 30 for
// encoding, 40 for storing, 50 for creation and 60 for removal. Each pair of file and number has
// to stay unique, or two failures could no longer be told apart.
constexpr int kBadFilterCount = Location(kVPKPackageWriteFile, 10);
constexpr int kBadFirstCode = Location(kVPKPackageWriteFile, 11);
constexpr int kBadRecordedCode = Location(kVPKPackageWriteFile, 12);
constexpr int kTooManyCodes = Location(kVPKPackageWriteFile, 13);
constexpr int kNoHeader = Location(kVPKPackageWriteFile, 20);
constexpr int kNoSource = Location(kVPKPackageWriteFile, 21);
constexpr int kSourceOpenFailed = Location(kVPKPackageWriteFile, 22);
constexpr int kEncodeOpenFailed = Location(kVPKPackageWriteFile, 30);
constexpr int kEncodeCopyFailed = Location(kVPKPackageWriteFile, 31);
constexpr int kEncodeCloseFailed = Location(kVPKPackageWriteFile, 32);
constexpr int kEncodedOpenFailed = Location(kVPKPackageWriteFile, 33);
constexpr int kStoreCopyFailed = Location(kVPKPackageWriteFile, 40);
constexpr int kStoreWindowFailed = Location(kVPKPackageWriteFile, 41);
constexpr int kCreateHeaderFailed = Location(kVPKPackageWriteFile, 50);
constexpr int kCreateStreamingFailed = Location(kVPKPackageWriteFile, 51);
constexpr int kRemoveRegisterFailed = Location(kVPKPackageWriteFile, 60);

// Parts below this size are encoded in memory.
constexpr int64_t kInMemoryLimit = 0x3200000;

// The codes of the list that a part records: those before its first 255.
// Each must be a stored code, at most seven in all with the codes the part
// already has; a stored code after the 255 would filter the data without
// being recorded, and is refused.
int RecordedCodes(const VPKFilterSpec* filters, int count, int existing, ECSList* codes, bool* sxc)
{
    // Example: the list stored, stored, 255, unstored passes and records two codes. Without the
    // 255 the unstored code would be refused with kBadRecordedCode, because the entry would have
    // no way to note that it was applied.
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        const int code = filters[i].code;
        if (code == kCodeEndOfList) {
            ended = true;
            continue;
        }
        if (ended) {
            if (IsStoredCode(code))
                return VPKResult::kBadWriteArgument;
            continue;
        }
        if (!IsStoredCode(code))
            return kBadRecordedCode;
        // The test comes before the Add, so the limit is never passed: with seven codes counted
        // already, an eighth is refused here.
        if (existing + codes->GetCount() >= kMaxBlockCodes)
            return kTooManyCodes;
        codes->Add(static_cast<uint8_t>(code));
        if (code == kCodeSXC)
            *sxc = true;
    }
    return kOk;
}

// Only the shape of the list and its first code are checked; RecordedCodes goes through the codes
// after it. An empty list is valid and its pointer is not looked at. The caller passes the two
// error values, so that writing and re-filtering can report the same problem in their own way.
int CheckFilterList(const VPKFilterSpec* filters, int count, int badCount, int badFirst)
{
    if (count == 0)
        return kOk;
    if (count < 1 || count > ECSList::kCapacity || filters == nullptr)
        return badCount;
    const int first = filters[0].code;
    if (!IsStoredCode(first) && first != kCodeEndOfList)
        return badFirst;
    return kOk;
}

} // namespace

// ---------------------------------------------------------------------------
// Creating a package

int CVPKPackage::Create(const CWideString& path, int profile, int formatVersion, uint8_t offsetWidth, uint8_t reserved)
{
    // Whatever package was open is closed first. Each later failure calls CloseInternal again, so
    // a failed creation does not leave a half-built package behind.
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CloseInternal();
    m_readOnly = false;
    // A width of 0 asks for the default of 4. The value as given is kept apart in
    // m_rawOffsetWidth, while the header below gets the resolved width in both of its fields.
    m_offsetWidth = offsetWidth == 0 ? 4 : offsetWidth;
    m_rawOffsetWidth = offsetWidth;
    m_reservedByte = reserved;
    m_formatVersion = formatVersion;
    m_profile = profile;
    m_modified = true;
    // A work folder is needed unless the package does without one or makes it on demand; the
    // resource folder is needed in every case. The reserved byte must be 0 and the width 0, 2, 4
    // or 8. All of these share the one result kNoFolders.
    if ((!m_noWorkFolder && !m_workOnDemand && m_workFolder.IsEmpty()) || m_resourceFolder.IsEmpty() ||
        reserved != 0 ||
        (offsetWidth != 0 && offsetWidth != 2 && offsetWidth != 4 && offsetWidth != 8)) {
        CloseInternal();
        return VPKResult::kNoFolders;
    }
    std::unique_ptr<CVPKHeader> header(new (std::nothrow) CVPKHeader());
    if (!header) {
        CloseInternal();
        return kOutOfMemory;
    }
    // Format 0 and formats from 258 up get the 11 header, so 257 still gives the 10 header and 258
    // the 11 one.
    header->version = (formatVersion == 0 || formatVersion > 257) ? kVersion11 : kVersion10;
    header->offsetWidth = m_offsetWidth;
    header->rawOffsetWidth = m_offsetWidth;
    header->reserved = reserved;

    IEosStream* stream = nullptr;
    CWideString streamPath;
    int kind = VPKStreamKind::kPathFile;
    // Without a path the package lives on a temporary stream. MakeTempStream may settle for
    // memory, which shows in an empty streamPath, and the stream kind has to record which of the
    // two it was.
    if (path.IsEmpty()) {
        if (MakeTempStream(&stream, &streamPath) != kOk) {
            CloseInternal();
            return VPKResult::kNoTempStream;
        }
        kind = streamPath.IsEmpty() ? VPKStreamKind::kTempMemory : VPKStreamKind::kTempFile;
    } else {
        EosFileStreamParam param{path.GetString(), 0};
        // The stream is made without being opened, so a file already at this path keeps its
        // contents until the truncating Open below.
        if (CreateStream(&stream, kEosStreamFile, &param, kEosOpenNone) != kOk) {
            CloseInternal();
            return VPKResult::kCannotCreateFile;
        }
        streamPath = path;
    }
    ShareBuffers(stream);
    // Once the stream is a member, the failure paths below need only CloseInternal and no release
    // of their own.
    m_stream = stream;
    m_streamKind = kind;
    m_path = streamPath;
    if (m_stream->Open(kEosOpenTruncRW) != kOk) {
        CloseInternal();
        return VPKResult::kCannotCreateFile;
    }
    // The header goes out before the section starts streaming, so that it precedes every block. It
    // becomes m_header only once written, and the write methods take a non-null m_header as the
    // sign that a package is there.
    int result = header->Write(m_stream);
    if (result != kOk) {
        CloseInternal();
        return Propagate(result, kCreateHeaderFailed);
    }
    m_header = std::move(header);
    std::unique_ptr<CVPKIndexSection> section(
        new (std::nothrow) CVPKIndexSection(0, m_header->version, m_offsetWidth, m_reservedByte, m_tableCoding));
    if (!section) {
        CloseInternal();
        return kOutOfMemory;
    }
    // Streaming makes StoreEncoded write the blocks of this first section straight into the
    // package's own stream instead of into temporary storage.
    result = section->StartStreaming(m_stream);
    if (result != kOk) {
        CloseInternal();
        return Propagate(result, kCreateStreamingFailed);
    }
    try {
        m_sections.push_back(std::move(section));
    } catch (...) {
        CloseInternal();
        return kOutOfMemory;
    }
    result = ResolveSchema();
    if (result != kOk) {
        CloseInternal();
        return result;
    }
    return kOk;
}

// ---------------------------------------------------------------------------
// The write operations

int CVPKPackage::WritePartFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters,
                                   int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // The last argument is the mode. WriteWorker tells only mode 2 apart, which appends to an
    // existing part; modes 1 and 3 both replace it.
    return WriteFromFile(path, filePath, filters, count, digest, 1);
}

int CVPKPackage::WritePartFromBuffer(const CWideString& path, const void* buffer, int64_t length,
                                     const VPKFilterSpec* filters, int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteFromBuffer(path, buffer, length, filters, count, digest, 1);
}

int CVPKPackage::WritePartFromStream(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                     int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteWorker(path, stream, filters, count, digest, 1);
}

int CVPKPackage::WritePartFromFileMode3(const CWideString& path, const CWideString& filePath,
                                        const VPKFilterSpec* filters, int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteFromFile(path, filePath, filters, count, digest, 3);
}

int CVPKPackage::WritePartFromBufferMode3(const CWideString& path, const void* buffer, int64_t length,
                                          const VPKFilterSpec* filters, int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteFromBuffer(path, buffer, length, filters, count, digest, 3);
}

int CVPKPackage::WritePartFromStreamMode3(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                          int count, bool digest)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteWorker(path, stream, filters, count, digest, 3);
}

int CVPKPackage::AppendPartFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters,
                                    int count)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // Appending carries no digest request of its own: RegisterEntry lets a piece added in the same
    // section take over the flag of the piece before it.
    return WriteFromFile(path, filePath, filters, count, false, 2);
}

int CVPKPackage::AppendPartFromBuffer(const CWideString& path, const void* buffer, int64_t length,
                                      const VPKFilterSpec* filters, int count)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteFromBuffer(path, buffer, length, filters, count, false, 2);
}

int CVPKPackage::AppendPartFromStream(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                      int count)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return WriteWorker(path, stream, filters, count, false, 2);
}

// Expects the write lock to be held. The part path is checked for being empty before the source
// file is touched, and the source stream is released when the call returns, whether or not the
// write worked.
int CVPKPackage::WriteFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters,
                               int count, bool digest, int mode)
{
    if (path.IsEmpty())
        return VPKResult::kBadWriteArgument;
    IEosStream* source = nullptr;
    EosFileStreamParam param{filePath.GetString(), 0};
    if (filePath.IsEmpty() || CreateStream(&source, kEosStreamFile, &param, kEosOpenRead) != kOk)
        return VPKResult::kNoDataStream;
    std::unique_ptr<IEosStream> owner(source);
    return WriteWorker(path, source, filters, count, digest, mode);
}

// A null buffer is refused even for length 0, while a non-null buffer of length 0 makes an empty
// part. The const is cast away only to build the stream, which WriteWorker opens for reading. The
// bytes are fully consumed by EncodeData, so the caller's buffer has to live only as long as the
// call.
int CVPKPackage::WriteFromBuffer(const CWideString& path, const void* buffer, int64_t length,
                                 const VPKFilterSpec* filters, int count, bool digest, int mode, const ECSList* stored)
{
    if (buffer == nullptr || length < 0)
        return VPKResult::kBadWriteArgument;
    IEosStream* source = CEosMemoryStream::Create(const_cast<void*>(buffer), length, length);
    if (source == nullptr)
        return VPKResult::kNoDataStream;
    std::unique_ptr<IEosStream> owner(source);
    return WriteWorker(path, source, filters, count, digest, mode, stored);
}

// Gives the section that new entries go into. Only the last section can serve: if it is unsaved it
// is reused, otherwise a new one is added whose index is the current count, so a package with two
// saved sections gets index 2. The pointer handed out is owned by m_sections.
int CVPKPackage::EnsureWriteSection(CVPKIndexSection** out)
{
    *out = nullptr;
    if (!m_header)
        return kNoHeader;
    if (!m_sections.empty() && m_sections.back()->IsUnsaved()) {
        *out = m_sections.back().get();
        return kOk;
    }
    std::unique_ptr<CVPKIndexSection> section(new (std::nothrow) CVPKIndexSection(
        static_cast<int>(m_sections.size()), m_header->version, m_offsetWidth, m_reservedByte, m_tableCoding));
    if (!section)
        return kOutOfMemory;
    try {
        m_sections.push_back(std::move(section));
    } catch (...) {
        return kOutOfMemory;
    }
    *out = m_sections.back().get();
    return kOk;
}

// Builds the filter chain into encoded, copies the whole source through its outermost stream, and
// reopens the innermost one, the backing, to read the result. With no filters the bytes pass
// through as they are. On success the backing is left open for reading; StoreEncoded depends on
// that and closes it.
int CVPKPackage::EncodeData(IEosStream* source, const VPKFilterSpec* filters, int count, bool inMemory,
                            VPKStreamRecord* encoded)
{
    int result = BuildFilterChain(this, encoded, filters, count, inMemory);
    if (result != kOk)
        return result;
    result = encoded->stream->Open(kEosOpenWrite);
    if (result != kOk)
        return Propagate(result, kEncodeOpenFailed);
    result = CopyStream(encoded->stream, source, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
    if (result != kOk)
        return Propagate(result, kEncodeCopyFailed);
    // Closing the outermost decorator finishes every coding under it.
    result = encoded->stream->Flush();
    if (result == kOk)
        result = encoded->stream->Close();
    if (result != kOk)
        return Propagate(result, kEncodeCloseFailed);
    // The backing can be read only after the chain above it is closed, since a coding may hold
    // back its last bytes until then.
    result = encoded->backing->Open(kEosOpenRead);
    return Propagate(result, kEncodedOpenFailed);
}

// Moves the encoded bytes to where the entry can find them later. There are three cases: a
// streaming section takes them into the package file, a package without a work folder gives them a
// memory stream of their own, and otherwise they land in a temporary file. In the last two the
// entry gets a window stream, a checksum and a length.
int CVPKPackage::StoreEncoded(CVPKIndexSection* section, CVPKEntry* entry, VPKStreamRecord* encoded)
{
    IEosStream* data = encoded->backing;
    const int64_t size = data->GetSize();
    if (section->streaming) {
        // Cleared before the block is written, since size and checksum are not worked out here as
        // they are in the other two cases.
        entry->blockKnown = false;
        int result = EnsureWritableStream();
        if (result == kOk)
            result = section->WriteStreamingBlock(m_stream, entry, data);
        data->Close();
        // The entry's window on the package stream is made when first read.
        return result;
    }

    if (!HasWorkFolder()) {
        // Without a work folder every part keeps its own memory stream: a
        // window on a clone of a shared one would copy all of it.
        IEosStream* own = nullptr;
        if (CreateStream(&own, kEosStreamDynamicMemory, nullptr, kEosOpenTruncRW) != kOk)
            return VPKResult::kNoTempStream;
        unsigned char checksum = 0;
        int result = CopyStream(own, data, &checksum, kEosSeekBegin, kEosSeekBegin, 0, 0);
        data->Close();
        own->Close();
        if (result != kOk) {
            ReleaseStream(&own);
            return Propagate(result, kStoreCopyFailed);
        }
        // The stream holds this part alone, so the window starts at 0 and spans all of it.
        EosSubStreamParam param{own, 0, size};
        result = CreateStream(&entry->stream, kEosStreamSubStream, &param, kEosOpenNone);
        if (result != kOk)
            return Propagate(result, kStoreWindowFailed);
        entry->checksum = checksum;
        entry->dataLength = size;
        entry->blockKnown = true;
        return kOk;
    }

    IEosStream* temp = nullptr;
    int64_t start = 0;
    unsigned char checksum = 0;
    int result = kOk;
    // An empty tempPath means the chain ended in memory. Small parts share one file this way,
    // instead of each costing a file of its own.
    if (encoded->tempPath.IsEmpty()) {
        // Encoded in memory: appended to the newest shared temporary file.
        VPKStreamRecord* shared = nullptr;
        result = NextSharedTemp(m_writeTemps, &shared);
        if (result != kOk) {
            data->Close();
            return result;
        }
        temp = shared->stream;
        if (temp->Seek(0, kEosSeekEnd) != kOk) {
            data->Close();
            return kStoreCopyFailed;
        }
        // The old end of the file is where this part begins. If the file already holds 1000 bytes
        // and the part encodes to 300, the window is start 1000 and size 300, and the next part
        // starts at 1300.
        start = temp->Tell();
        result = CopyStream(temp, data, &checksum, kEosSeekEnd, kEosSeekBegin, 0, 0);
        data->Close();
        // Flushed before the clone is taken below, so that the window does not miss bytes still
        // buffered in this stream.
        if (result == kOk && temp->Flush() != kOk)
            result = kFailed;
        if (result != kOk)
            return Propagate(result, kStoreCopyFailed);
    } else {
        // Encoded straight into a file of its own, which joins the write
        // temporaries as it is; its checksum is taken by reading it once.
        std::vector<unsigned char> piece(65536);
        for (;;) {
            int64_t got = 0;
            if (data->Read(piece.data(), static_cast<int64_t>(piece.size()), &got) != kOk) {
                result = kStoreCopyFailed;
                break;
            }
            if (got <= 0)
                break;
            // The checksum is the XOR of all bytes: 0x12 followed by 0x34 gives 0x26, and an empty
            // part gives 0.
            for (int64_t i = 0; i < got; ++i)
                checksum ^= piece[static_cast<size_t>(i)];
        }
        data->Close();
        if (result != kOk)
            return result;
        std::unique_ptr<VPKStreamRecord> own(new (std::nothrow) VPKStreamRecord());
        if (!own)
            return kOutOfMemory;
        EosFileStreamParam param{encoded->tempPath.GetString(), 0};
        if (CreateStream(&own->stream, kEosStreamFile, &param, kEosOpenNone) != kOk)
            return VPKResult::kNoTempStream;
        own->backing = own->stream;
        // Ownership of the file passes here. The path is copied to the new record first and
        // cleared in the old one afterwards, so that just one record is left naming the file.
        own->tempPath = encoded->tempPath;
        // The encoding chain goes without deleting the file under it.
        ReleaseStream(&encoded->stream);
        // The backing belonged to the chain just released, so the pointer must not be kept. The
        // local data pointer is equally dead from here on.
        encoded->backing = nullptr;
        encoded->tempPath.Clear();
        temp = own->stream;
        try {
            m_writeTemps.push_back(std::move(own));
        } catch (...) {
            return kOutOfMemory;
        }
    }
    // Each entry reads through a clone, so its position is separate from that of the shared
    // stream, which goes on taking new parts at its end.
    IEosStream* clone = temp->Clone();
    if (clone == nullptr)
        return kStoreWindowFailed;
    EosSubStreamParam param{clone, start, size};
    result = CreateStream(&entry->stream, kEosStreamSubStream, &param, kEosOpenNone);
    if (result != kOk)
        return Propagate(result, kStoreWindowFailed);
    entry->checksum = checksum;
    entry->dataLength = size;
    entry->blockKnown = true;
    return kOk;
}

// Links an entry to its part and hands it to the section. The part's list holds plain pointers
// from oldest to newest, while section->entries owns the objects. Entries replaced within the same
// section stay owned there, but are marked not present and lose their stream.
int CVPKPackage::RegisterEntry(CVPKEntryPtr entry, CVPKIndexSection* section, bool digest)
{
    CVPKNameIndex::Part* part = m_nameIndex.Obtain(VPKPartName::Of(*entry));
    if (part == nullptr)
        return kOutOfMemory;
    CVPKEntryList& list = part->entries;
    const bool newestHere = !list.empty() && list.back()->sectionIndex == section->index;
    if (newestHere && entry->kind != VPKKind::kAppend) {
        // The part was written in this unsaved section already: those entries
        // are taken out and the new one takes their place in the layout.
        while (!list.empty() && list.back()->sectionIndex == section->index) {
            CVPKEntry* old = list.back();
            // The list is emptied from its end, so the values that remain are those of the
            // earliest entry taken out. If pieces with group index 0 and 1 go, the new entry takes
            // index 0.
            entry->groupNumber = old->groupNumber;
            entry->groupIndex = old->groupIndex;
            old->DropStream();
            old->present = 0;
            list.pop_back();
        }
        // Nothing older with data is left. A removal then has nothing to hide from earlier
        // sections, so it is not recorded at all and the part vanishes; a write stands alone and
        // becomes a whole part.
        if (list.empty() || !VPKKind::HasBlock(list.back()->kind)) {
            if (entry->kind == VPKKind::kRemove) {
                if (list.empty())
                    m_nameIndex.Erase(part);
                return kOk;
            }
            entry->kind = VPKKind::kWhole;
        }
    }
    if (entry->kind == VPKKind::kAppend && newestHere)
        entry->digestFlag = list.back()->digestFlag;
    else
        entry->digestFlag = digest ? 1 : 0;
    try {
        list.push_back(entry.get());
        section->entries.push_back(std::move(entry));
    } catch (...) {
        // Tells which push_back threw: the pointer is taken back only if it got into the list. A
        // push_back that throws leaves entry unmoved, so entry.get() is still good here.
        if (!list.empty() && list.back() == entry.get())
            list.pop_back();
        // A part this entry made is named by it: it goes with the entry.
        if (list.empty())
            m_nameIndex.Erase(part);
        return kOutOfMemory;
    }
    return kOk;
}

// For bytes the caller has already encoded: they are written without filters and the codes are
// merely recorded, so that a reader knows how to decode them. Only deflate is accepted, and a part
// that exists is replaced.
int CVPKPackage::WriteStoredPart(const CWideString& path, const void* bytes, int64_t length, const ECSList& codes)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    for (int i = 0; i < codes.GetCount(); ++i)
        if (codes.Get(i) != kCodeDeflate)
            return VPKResult::kBadWriteArgument;
    return WriteFromBuffer(path, bytes, length, nullptr, 0, false, 3, &codes);
}

// The common path of every write. Arguments, codes and name are checked before a section is made
// or the source opened, and the entry is registered only after its data is stored, so a failed
// encoding leaves the name index as it was.
int CVPKPackage::WriteWorker(const CWideString& path, IEosStream* source, const VPKFilterSpec* filters, int count,
                             bool digest, int mode, const ECSList* stored)
{
    int result = CheckFilterList(filters, count, kBadFilterCount, kBadFirstCode);
    if (result != kOk)
        return result;
    ECSList codes;
    bool sxc = false;
    result = RecordedCodes(filters, count, 0, &codes, &sxc);
    if (result != kOk)
        return result;
    if (stored != nullptr) {
        if (count != 0)
            return VPKResult::kBadWriteArgument;
        codes = *stored;
    }
    // A digest request is dropped without an error for formats below 258.
    const bool honourDigest = digest && m_formatVersion >= 258;

    CWideString name;
    result = Normalize(path, &name);
    if (result != kOk)
        return result;
    if (!m_header)
        return kNoHeader;
    const CVPKNameIndex::Part* found = m_nameIndex.Find(name);
    // A part whose newest entry is a removal does not count as existing. Both writing and
    // appending to such a part, or to an unknown one, start it as a whole part.
    const bool exists =
        found != nullptr && !found->entries.empty() && VPKKind::HasBlock(found->entries.back()->kind);
    uint8_t kind = VPKKind::kWhole;
    if (exists)
        kind = mode == 2 ? VPKKind::kAppend : VPKKind::kReplace;

    CVPKIndexSection* section = nullptr;
    result = EnsureWriteSection(&section);
    if (result != kOk)
        return result;
    if (source == nullptr)
        return kNoSource;
    result = source->Open(kEosOpenRead);
    if (result != kOk)
        return Propagate(result, kSourceOpenFailed);
    const int64_t sourceSize = source->GetSize();
    // The limit is 52428800 bytes, so a source of exactly that size goes to a file. So does one
    // whose size is reported as negative, unless there is no work folder, where memory is the only
    // choice.
    const bool inMemory = !HasWorkFolder() || (sourceSize >= 0 && sourceSize < kInMemoryLimit);

    VPKStreamRecord encoded;
    result = EncodeData(source, filters, count, inMemory, &encoded);
    source->Close();
    if (result != kOk)
        return result;

    CVPKEntryPtr entry(new (std::nothrow) CVPKEntry());
    if (!entry)
        return kOutOfMemory;
    entry->sectionIndex = section->index;
    NumberEntry(entry.get());
    entry->present = 1;
    entry->kind = kind;
    entry->ecs = codes;
    entry->name = name;
    result = StoreEncoded(section, entry.get(), &encoded);
    if (result != kOk)
        return result;

    if (sxc)
        m_usesSXC = true;
    // Cached readings of this name would show the old data, so they go before the new entry takes
    // effect.
    ReleasePartCacheOf(name);
    result = RegisterEntry(std::move(entry), section, honourDigest);
    if (result != kOk)
        return result;
    if (!m_noPartTree) {
        IVPKNode* node = nullptr;
        EnsurePath(name, &node);
    }
    m_modified = true;
    return kOk;
}

// Drops the temporaries that StoreEncoded filled. It takes no lock itself, and it belongs at a
// point where no entry still needs data kept there.
void CVPKPackage::DiscardWriteTemps() { m_writeTemps.clear(); }

// ---------------------------------------------------------------------------
// Removal and re-filtering

int CVPKPackage::RemovePart(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CWideString name;
    const int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    return RemovePartInternal(name);
}

// Expects a normalized name and the write lock. Removing an unknown part succeeds and changes
// nothing. Otherwise an entry without data is registered, which hides the part's blocks in saved
// sections; for a part written only in the unsaved section, RegisterEntry takes out the entries
// and keeps no removal.
int CVPKPackage::RemovePartInternal(const CWideString& name)
{
    const CVPKNameIndex::Part* found = m_nameIndex.Find(name);
    if (found == nullptr || found->entries.empty())
        return kOk;
    CVPKIndexSection* section = nullptr;
    int result = EnsureWriteSection(&section);
    if (result != kOk)
        return result;
    CVPKEntryPtr entry(new (std::nothrow) CVPKEntry());
    if (!entry)
        return kRemoveRegisterFailed;
    entry->sectionIndex = section->index;
    NumberEntry(entry.get());
    entry->present = 1;
    entry->kind = VPKKind::kRemove;
    entry->name = name;
    ReleasePartCacheOf(name);
    if (!m_noPartTree)
        RemovePathNode(name);
    result = RegisterEntry(std::move(entry), section, false);
    if (result != kOk)
        return Propagate(result, kRemoveRegisterFailed);
    m_modified = true;
    return kOk;
}

// Puts further filters on top of the stored bytes of a saved part, without decoding them first.
// Each piece is read as stored, encoded again and written as a new entry in the unsaved section.
// The first new piece replaces the part and the others append to it, so the number and order of
// the pieces stay the same.
int CVPKPackage::AddPartFilters(const CWideString& path, const VPKFilterSpec* filters, int count)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (count < 1 || count > ECSList::kCapacity || filters == nullptr)
        return VPKResult::kBadWriteArgument;
    if (CheckFilterList(filters, count, VPKResult::kBadWriteArgument, VPKResult::kBadWriteArgument) != kOk)
        return VPKResult::kBadWriteArgument;
    ECSList added;
    bool sxc = false;
    int result = RecordedCodes(filters, count, 0, &added, &sxc);
    if (result != kOk)
        return result;
    // A list that starts with the end code adds nothing, so this succeeds before the part is even
    // looked up.
    if (filters[0].code == kCodeEndOfList)
        return kOk;
    CWideString name;
    result = Normalize(path, &name);
    if (result != kOk)
        return result;
    const CVPKNameIndex::Part* found = m_nameIndex.Find(name);
    if (found == nullptr)
        return VPKResult::kNoPart;
    EntryList pieces;
    result = CollectReadEntries(found->entries, 0, nullptr, &pieces);
    if (result != kOk)
        return result;
    // Re-filtering pieces that are still unsaved would take out the very
    // entries that are being re-filtered when the first new one registers.
    for (CVPKEntry* piece : pieces)
        if (SectionOf(piece) == nullptr || SectionOf(piece)->IsUnsaved())
            return VPKResult::kBadWriteArgument;
    // Checked for all pieces before any is encoded: a piece with five codes cannot take three
    // more, since eight would pass the limit of seven.
    for (CVPKEntry* piece : pieces)
        if (piece->ecs.GetCount() + added.GetCount() > kMaxBlockCodes)
            return kTooManyCodes;

    CVPKIndexSection* section = nullptr;
    result = EnsureWriteSection(&section);
    if (result != kOk)
        return result;
    // Every piece is encoded before any is registered, so that a failure
    // half-way leaves the part as it was.
    std::vector<CVPKEntryPtr> made;
    for (size_t i = 0; i < pieces.size(); ++i) {
        CVPKEntry* piece = pieces[i];
        // Read through a clone, so that the piece's own stream keeps its position and open state.
        IEosStream* source = piece->stream->Clone();
        if (source == nullptr)
            return kStoreWindowFailed;
        std::unique_ptr<IEosStream> owner(source);
        result = source->Open(kEosOpenRead);
        if (result != kOk)
            return Propagate(result, kSourceOpenFailed);
        VPKStreamRecord encoded;
        const int64_t size = source->GetSize();
        result = EncodeData(source, filters, count, !HasWorkFolder() || size < kInMemoryLimit, &encoded);
        source->Close();
        if (result != kOk)
            return result;
        CVPKEntryPtr entry(new (std::nothrow) CVPKEntry());
        if (!entry)
            return kOutOfMemory;
        entry->sectionIndex = section->index;
        NumberEntry(entry.get());
        entry->present = 1;
        entry->kind = i == 0 ? VPKKind::kReplace : VPKKind::kAppend;
        // The old codes come first and the added ones after them, matching the order in which the
        // data was filtered. A reader has to undo them from the end.
        entry->ecs = piece->ecs;
        for (int c = 0; c < added.GetCount(); ++c)
            entry->ecs.Add(added.Get(c));
        entry->name = name;
        result = StoreEncoded(section, entry.get(), &encoded);
        if (result != kOk)
            return result;
        made.push_back(std::move(entry));
    }
    ReleasePartCacheOf(name);
    // The order matters: the replacing entry must register first, because the appended ones join
    // the list behind it and take their digest flag from it.
    for (auto& entry : made) {
        result = RegisterEntry(std::move(entry), section, false);
        if (result != kOk)
            return result;
    }
    if (sxc)
        m_usesSXC = true;
    m_modified = true;
    return kOk;
}
