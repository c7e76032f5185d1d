#include "Engine/Base/Zip/ZipArchive.h"

#include <libdeflate.h>

#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Base/Zip/ZipMemberStream.h"

using namespace EngineResult;

namespace {

constexpr int kFile = EngineResult::LocationFile::kShared;
constexpr int kNoClone = Location(kFile, 300);
constexpr int kBadMode = Location(kFile, 327);
constexpr int kEntryNotFound = Location(kFile, 532);
constexpr int kOpenFileFailed = Location(kFile, 540);
constexpr int kScanFailed = Location(kFile, 541);
constexpr int kScanOpenFailed = Location(kFile, 542);
constexpr int kNameReadFailed = Location(kFile, 543);
constexpr int kNameShort = Location(kFile, 544);
constexpr int kNameNotUtf8 = Location(kFile, 545);
constexpr int kSkipDataFailed = Location(kFile, 546);
constexpr int kDataPastEnd = Location(kFile, 547);
constexpr int kHeaderReadFailed = Location(kFile, 548);
constexpr int kDescriptorSeekFailed = Location(kFile, 549);
constexpr int kDescriptorNotFound = Location(kFile, 550);
constexpr int kWindowFailed = Location(kFile, 551);
constexpr int kInflaterFailed = Location(kFile, 552);
constexpr int kReadMemberFailed = Location(kFile, 553);
constexpr int kReadOpenMember = Location(kFile, 554);
constexpr int kReadOpenTarget = Location(kFile, 555);
constexpr int kReadCopy = Location(kFile, 556);
constexpr int kReadCloseTarget = Location(kFile, 557);
constexpr int kExtractMemberFailed = Location(kFile, 558);
constexpr int kExtractNoFile = Location(kFile, 559);
constexpr int kCopyNoSource = Location(kFile, 560);
constexpr int kCopySourceStream = Location(kFile, 561);
constexpr int kCopyTargetStream = Location(kFile, 562);
constexpr int kCopyOpenSource = Location(kFile, 563);
constexpr int kCopyStream = Location(kFile, 564);
constexpr int kCopyCloseTarget = Location(kFile, 565);
constexpr int kTempNameBuffer = 1024;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kDirectoryEndSignature = 0x06054B50;
constexpr int kLocalHeaderSize = 30;
constexpr int kDescriptorSize = 16;
constexpr int kUnsignedDescriptorSize = 12;
constexpr uint16_t kFlagDescriptor = 8;
constexpr uint16_t kFlagUtf8Name = 0x800;

// The records that follow a member's data descriptor in a sound archive.
bool StartsRecord(uint32_t signature)
{
    return signature == kLocalHeaderSignature || signature == kCentralHeaderSignature ||
           signature == kDirectoryEndSignature;
}

// A member name as wide text. Names declared UTF-8 (flag bit 11) must be
// UTF-8. Other names are UTF-8 in practice more often than not; one that is
// not is in the legacy code page of the tool that wrote the archive, and is
// read the way the engine reads file names of unknown encoding (GBK first).
// kOk with the name; kNameNotUtf8 for a name declared UTF-8 that is not;
// kFailed when a legacy name has no reading at all.
int DecodeName(uint16_t flags, const char* raw, int length, CWideString* name)
{
    // Most names are plain UTF-8 without a zero byte: decoded straight into
    // the name.
    if (std::memchr(raw, 0, static_cast<size_t>(length)) == nullptr) {
        name->SetUTF8(raw);
        if (!name->IsEmpty())
            return kOk;
    }
    wchar_t* wide = nullptr;
    const int wideLength = UTF8ToWideAlloc(&wide, raw, length);
    std::unique_ptr<wchar_t[]> wideOwner(wide);
    if (wideLength > 0 && wide != nullptr && wide[0] != 0) {
        *name = wide;
        return kOk;
    }
    if (flags & kFlagUtf8Name)
        return kNameNotUtf8;
    // The caller's buffer holds the name with a terminator after it.
    std::unique_ptr<wchar_t[]> legacy(NarrowToWidePath(raw, kCodePageGBK));
    if (!legacy || legacy[0] == 0)
        return kFailed;
    *name = legacy.get();
    return kOk;
}

const wchar_t* SkipSlashes(const wchar_t* name)
{
    while (name != nullptr && *name == L'/')
        ++name;
    return name;
}

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

int MakeFileStream(const wchar_t* path, int mode, IEosStream** out)
{
    const EosFileStreamParam param{path, 0};
    return CreateStream(out, kEosStreamFile, &param, mode);
}

// Buffers kept between member reads: a member in use holds a file buffer
// and one or two inflater buffers; a few more cover members read at once.
constexpr size_t kSpareStreamBuffers = 8;

// The spare buffers are shared by every archive of the process. Books are
// opened one after another (a reader, a bookshelf, the outline of each), and
// the spares of one archive alone went back to the heap with it, so that
// every open paid again for fresh pages. Null when memory ran out at the
// first use: every member stream then takes its buffers from the heap.
std::shared_ptr<CStreamBufferCache> SharedStreamBuffers()
{
    static const std::shared_ptr<CStreamBufferCache> cache = []() -> std::shared_ptr<CStreamBufferCache> {
        try {
            return std::make_shared<CStreamBufferCache>(kSpareStreamBuffers);
        } catch (...) {
            return nullptr;
        }
    }();
    return cache;
}

} // namespace

CZipArchive::CZipArchive(const ZipArchiveParam& param)
    : m_mode(param.mode), m_inflater(nullptr, libdeflate_free_decompressor), m_buffers(SharedStreamBuffers())
{
    if (IsEmpty(param.workFolder)) {
        wchar_t temp[16] = {};
        if (GetTempDirectory(16, temp) > 0)
            m_workFolder = temp;
    } else {
        m_workFolder = param.workFolder;
    }
    if (!m_workFolder.IsEmpty() && m_workFolder[static_cast<uint32_t>(m_workFolder.GetLength() - 1)] != L'/')
        m_workFolder += L'/';
    CRWLock::Create(&m_lock);
}

CZipArchive::~CZipArchive()
{
    Reset();
    CRWLock::Destroy(&m_lock);
}

void CZipArchive::DropMemberStream(Member& member)
{
    if (member.stream != nullptr) {
        // The window under it only releases the archive's clone: the
        // archive file itself stays.
        member.stream->Discard();
        member.stream = nullptr;
    }
    member.streamMode = 0;
}

void CZipArchive::Reset()
{
    for (auto& entry : m_members) {
        Member& member = entry.second;
        DropMemberStream(member);
        if (!member.extractedPath.IsEmpty() && FileExists(member.extractedPath.GetString()))
            RemoveFile(member.extractedPath.GetString());
    }
    m_members.clear();
    if (m_stream != nullptr) {
        m_stream->Close();
        if (m_ownership == ZipOwnership::kRelease)
            ReleaseStream(&m_stream);
        else if (m_ownership == ZipOwnership::kDiscard)
            m_stream->Discard();
        m_stream = nullptr;
    }
    m_archivePath.Clear();
    m_ownership = 0;
    m_scan.reset();
}

int CZipArchive::Open(const wchar_t* path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (m_mode != 0)
        return ZipResult::kUnsupportedMode;
    if (IsEmpty(path))
        return kInvalidArgument;
    IEosStream* stream = nullptr;
    // Made closed: the scan opens it once, with the spare buffers.
    int result = MakeFileStream(path, kEosOpenNone, &stream);
    if (result != kOk)
        return Propagate(result, kOpenFileFailed);
    result = Scan(stream, ZipOwnership::kRelease);
    if (result != kOk)
        return Propagate(result, kScanFailed);
    m_archivePath = path;
    return kOk;
}

int CZipArchive::Scan(IEosStream* stream, int ownership)
{
    if (m_workFolder.IsEmpty()) {
        if (ownership == ZipOwnership::kRelease)
            ReleaseStream(&stream);
        return ZipResult::kNoWorkFolder;
    }
    Reset();
    m_stream = stream;
    m_ownership = ownership;
    if (m_stream == nullptr)
        return kInvalidArgument;
    // Every member reads through a clone of the archive stream, and the
    // clones take the cache with them.
    if (auto* file = dynamic_cast<CEosFileStream*>(m_stream))
        file->UseBufferCache(m_buffers);
    int result = m_stream->Open(kEosOpenRead);
    if (result != kOk) {
        Reset();
        return Propagate(result, kScanOpenFailed);
    }
    result = ReadMembers(m_stream->GetSize());
    if (result != kOk)
        Reset();
    return result;
}

int CZipArchive::ReadMembers(int64_t archiveLength)
{
    // Grown to the longest name met (at most 65,535 bytes and a
    // terminator): names are short, and a block of 64 KiB asked for at every
    // open costs the allocator a sweep of its small free chunks.
    std::vector<char> rawName;
    for (;;) {
        unsigned char headerBytes[kLocalHeaderSize];
        int64_t got = 0;
        if (m_stream->Read(headerBytes, kLocalHeaderSize, &got) != kOk)
            return kHeaderReadFailed;
        const CByteSpan header(headerBytes, static_cast<size_t>(got));
        // The first record that is not a local file header (normally the
        // central directory) ends the member list.
        if (got < kLocalHeaderSize || header.U32LE(0) != kLocalHeaderSignature)
            return kOk;
        const uint16_t flags = header.U16LE(6);
        const uint16_t method = header.U16LE(8);
        uint32_t crc = header.U32LE(14);
        uint32_t compressedSize = header.U32LE(18);
        uint32_t uncompressedSize = header.U32LE(22);
        const uint16_t nameLength = header.U16LE(26);
        const uint16_t extraLength = header.U16LE(28);
        if (nameLength == 0)
            return ZipResult::kEmptyName;

        if (rawName.size() < size_t(nameLength) + 1) {
            try {
                rawName.resize(size_t(nameLength) + 1);
            } catch (const std::bad_alloc&) {
                return kOutOfMemory;
            }
        }
        if (m_stream->Read(rawName.data(), nameLength, &got) != kOk)
            return kNameReadFailed;
        if (got != nameLength)
            return kNameShort;
        rawName[nameLength] = 0;
        CWideString name;
        const int named = DecodeName(flags, rawName.data(), nameLength, &name);
        if (named != kOk && named != kFailed)
            return named;

        if (method == kMethodStored && compressedSize != uncompressedSize)
            compressedSize = uncompressedSize;
        const int64_t dataOffset = m_stream->Tell() + extraLength;
        if (flags & kFlagDescriptor) {
            if (m_stream->Seek(dataOffset, kEosSeekBegin) != kOk)
                return kDescriptorSeekFailed;
            const int found = SearchDescriptor(dataOffset);
            if (found != kOk)
                return found;
            crc = m_scan->crc;
            compressedSize = m_scan->compressedSize;
            uncompressedSize = m_scan->uncompressedSize;
        } else if (m_stream->Seek(int64_t(extraLength) + compressedSize, kEosSeekCurrent) != kOk) {
            return kSkipDataFailed;
        }
        // A stored member is served by its uncompressed size: the bytes must
        // be there, or a reader that sizes a buffer by it is misled.
        const int64_t windowLength = method == kMethodStored ? int64_t(uncompressedSize) : int64_t(compressedSize);
        if (archiveLength >= 0 && dataOffset + windowLength > archiveLength)
            return kDataPastEnd;
        // A member whose name has no reading cannot be asked for; the
        // members around it still can.
        if (named != kOk)
            continue;

        // The key views the name's characters, which the record then takes
        // over and never changes.
        const std::wstring_view key(name.GetString(), static_cast<size_t>(name.GetLength()));
        std::pair<decltype(m_members)::iterator, bool> slot;
        try {
            slot = m_members.try_emplace(key);
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        Member& member = slot.first->second;
        if (slot.second)
            member.name.Swap(name);
        member.dataOffset = dataOffset;
        member.method = method;
        member.crc = crc;
        member.compressedSize = compressedSize;
        member.uncompressedSize = uncompressedSize;
    }
}

// The sizes of a member written as it was compressed follow its data, with
// or without the descriptor's signature (both forms are in use). A candidate
// is taken only where its compressed size ends the data exactly at it; one
// without a signature also needs the next record's signature right after it.
int CZipArchive::SearchDescriptor(int64_t dataOffset)
{
    if (!m_scan) {
        m_scan.reset(new (std::nothrow) DescriptorScan());
        if (!m_scan)
            return kOutOfMemory;
    }
    DescriptorScan& scan = *m_scan;
    const int overlap = scan.overlap;
    const int piece = scan.capacity - overlap;
    std::memset(scan.bytes, 0, static_cast<size_t>(overlap));
    // The CRC and the two sizes, if they end the member's data at offset.
    auto sizesFit = [dataOffset](CByteSpan fields, int64_t offset) {
        uint32_t compressedSize = fields.U32LE(4);
        if (compressedSize == 0)
            compressedSize = fields.U32LE(8);
        return dataOffset + compressedSize == offset;
    };
    // Archive offset of the first byte read into the current piece.
    int64_t pieceStart = dataOffset;
    for (;;) {
        int64_t got = 0;
        if (m_stream->Read(scan.bytes + overlap, piece, &got) != kOk)
            return ZipResult::kDescriptorRead;
        if (got <= 0)
            return kDescriptorNotFound;
        const int held = overlap + static_cast<int>(got);
        // Only where all 16 bytes of a descriptor (or the 12 of one without
        // signature and the next signature) are held; a candidate closer to
        // the end is looked at again once the next piece is in.
        for (int i = 0; i + kDescriptorSize <= held; ++i) {
            const CByteSpan at(scan.bytes + i, kDescriptorSize);
            const int64_t offset = pieceStart - overlap + i;
            CByteSpan fields;
            int64_t end = 0;
            if (at.U32LE(0) == kDescriptorSignature && sizesFit(at.Sub(4), offset)) {
                fields = at.Sub(4);
                end = offset + kDescriptorSize;
            } else if (StartsRecord(at.U32LE(kUnsignedDescriptorSize)) && sizesFit(at, offset)) {
                fields = at;
                end = offset + kUnsignedDescriptorSize;
            } else {
                continue;
            }
            scan.crc = fields.U32LE(0);
            scan.uncompressedSize = fields.U32LE(8);
            scan.compressedSize = fields.U32LE(4) != 0 ? fields.U32LE(4) : scan.uncompressedSize;
            if (m_stream->Seek(end, kEosSeekBegin) != kOk)
                return kDescriptorSeekFailed;
            return kOk;
        }
        std::memmove(scan.bytes, scan.bytes + held - overlap, static_cast<size_t>(overlap));
        pieceStart += got;
    }
}

CZipArchive::Member* CZipArchive::Lookup(const wchar_t* name)
{
    name = SkipSlashes(name);
    if (name == nullptr)
        return nullptr;
    auto it = m_members.find(std::wstring_view(name));
    return it == m_members.end() ? nullptr : &it->second;
}

int CZipArchive::FindEntry(const wchar_t* name, ZipEntryInfo* info)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    const Member* member = Lookup(name);
    if (member == nullptr)
        return kEntryNotFound;
    if (info != nullptr) {
        info->method = member->method;
        info->compressedSize = member->compressedSize;
        info->uncompressedSize = member->uncompressedSize;
    }
    return kOk;
}

bool CZipArchive::HasEntry(const wchar_t* name)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return Lookup(name) != nullptr;
}

int CZipArchive::OpenEntryStream(Member* member, int mode)
{
    if (member == nullptr)
        return kInvalidArgument;
    if (mode != 0)
        return kBadMode;
    if (member->stream != nullptr) {
        if (member->streamMode == mode)
            return kOk;
        DropMemberStream(*member);
    }
    int64_t windowLength = 0;
    if (member->method == kMethodStored)
        windowLength = member->uncompressedSize;
    else if (member->method == kMethodDeflated)
        windowLength = member->compressedSize;
    else
        return ZipResult::kUnsupportedMethod;

    IEosStream* clone = m_stream != nullptr ? m_stream->Clone() : nullptr;
    if (clone == nullptr)
        return kNoClone;
    // The clone serves this member's window only: a refill past it would
    // copy bytes of other members for nothing.
    if (auto* file = dynamic_cast<CEosFileStream*>(clone))
        file->SetReadAhead(windowLength);
    IEosStream* window = nullptr;
    const EosSubStreamParam windowParam{clone, member->dataOffset, windowLength};
    int result = CreateStream(&window, kEosStreamSubStream, &windowParam, kEosOpenNone);
    if (result != kOk)
        return Propagate(result, kWindowFailed); // the factory released the clone
    IEosStream* stream = window;
    if (member->method == kMethodDeflated) {
        stream = nullptr;
        const EosDeflateStreamParam inflaterParam{window, 1};
        result = CreateStream(&stream, kEosStreamDeflate, &inflaterParam, kEosOpenNone);
        if (result != kOk)
            return Propagate(result, kInflaterFailed); // and the window
        // A few compressed bytes can inflate to gigabytes: the member gives
        // no more than its header promised, and inflating past that fails.
        auto* inflater = dynamic_cast<CEosDeflateStream*>(stream);
        if (inflater == nullptr) {
            ReleaseStream(&stream);
            return ZipResult::kNoMemberStream;
        }
        inflater->SetOutputLimit(member->uncompressedSize);
        inflater->UseBufferCache(m_buffers);
    }
    if (stream == nullptr)
        return ZipResult::kNoMemberStream;
    // The reader of the member checks its CRC-32 as it reaches the end.
    IEosStream* checked = new (std::nothrow) CZipMemberStream(&stream, member->crc);
    if (checked == nullptr) {
        ReleaseStream(&stream);
        return kOutOfMemory;
    }
    member->stream = checked;
    member->streamMode = mode;
    return kOk;
}

int CZipArchive::ReadEntry(const wchar_t* name, IEosStream** out, int mode)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (out == nullptr)
        return kInvalidArgument;
    Member* member = Lookup(name);
    if (member == nullptr)
        return ZipResult::kNoEntry;
    int result = OpenEntryStream(member, mode);
    if (result != kOk)
        return Propagate(result, kReadMemberFailed);
    if (*out == nullptr) {
        member->stream->Close();
        *out = member->stream;
        return kOk;
    }
    IEosStream* stream = member->stream->Clone();
    if (stream == nullptr)
        return kNoClone;
    IEosStream* target = *out;
    result = stream->Open(kEosOpenRead);
    if (result != kOk)
        result = Propagate(result, kReadOpenMember);
    if (result == kOk) {
        result = target->Open(kEosOpenWrite);
        if (result != kOk)
            result = Propagate(result, kReadOpenTarget);
    }
    if (result == kOk) {
        result = CopyStream(target, stream, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
        if (result != kOk)
            result = Propagate(result, kReadCopy);
        const int closed = target->Close();
        if (result == kOk && closed != kOk)
            result = Propagate(closed, kReadCloseTarget);
    }
    ReleaseStream(&stream);
    return result;
}

namespace {

// Deflate cannot expand a byte into more than 1032: a member declaring more
// lies about its size. Such a member, and one larger than a whole read
// should take at once, is read through its stream, which holds only the
// bytes that really come.
constexpr int64_t kDeflateMostExpansion = 1032;
constexpr int64_t kLargestWholeRead = int64_t(256) << 20;
constexpr size_t kLargestKeptPacked = size_t(1) << 20;
// A member the one-call inflater cannot take (damaged or cut data, a short
// read) is read through its stream after all, which decides what it gives.
constexpr int kUseTheStream = -1;

} // namespace

int CZipArchive::InflateWhole(const Member& member, std::unique_ptr<unsigned char[]>& bytes, int64_t& length)
{
    const size_t packed = member.method == kMethodStored ? member.uncompressedSize : member.compressedSize;
    const size_t size = member.uncompressedSize;
    std::unique_ptr<unsigned char[]> out;
    size_t room = size + 1;
    if (m_spareWhole != nullptr && m_spareRoom >= room) {
        out = std::move(m_spareWhole);
        room = m_spareRoom;
        m_spareRoom = 0;
    } else {
        out.reset(new (std::nothrow) unsigned char[room]);
        if (out == nullptr)
            return kOutOfMemory;
    }
    unsigned char* source = out.get();
    if (member.method == kMethodDeflated) {
        try {
            if (m_packed.size() < packed)
                m_packed.resize(packed);
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        source = m_packed.data();
    }
    // The archive's own stream serves the read: the lock keeps every other
    // reader of it out, and member streams read through clones.
    int result = m_stream->Seek(member.dataOffset, kEosSeekBegin);
    int64_t got = 0;
    if (result == kOk && packed > 0)
        result = m_stream->Read(source, static_cast<int64_t>(packed), &got);
    if (result != kOk || got != static_cast<int64_t>(packed))
        return kUseTheStream;
    size_t produced = size;
    if (member.method == kMethodDeflated) {
        if (!m_inflater)
            m_inflater.reset(libdeflate_alloc_decompressor());
        if (!m_inflater)
            return kOutOfMemory;
        // Fewer bytes than declared is what the stream gives too.
        if (libdeflate_deflate_decompress(m_inflater.get(), source, packed, out.get(), size, &produced) !=
            LIBDEFLATE_SUCCESS)
            return kUseTheStream;
    }
    // The compressed bytes of a chapter or a sheet are kept for the next
    // member; those of a large picture are not held for the archive's life.
    if (m_packed.capacity() > kLargestKeptPacked)
        std::vector<unsigned char>().swap(m_packed);
    // The bytes are all there: the stream would give the same and fail on
    // them the same way.
    if (static_cast<uint32_t>(libdeflate_crc32(0, out.get(), produced)) != member.crc)
        return kStreamDecodeFailed;
    out[produced] = 0;
    m_lentWhole = out.get();
    m_lentRoom = room;
    bytes = std::move(out);
    length = static_cast<int64_t>(produced);
    return kOk;
}

void CZipArchive::GiveBackWhole(std::unique_ptr<unsigned char[]> bytes)
{
    if (bytes == nullptr)
        return;
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // Only a block whose room is known is kept, and not one of a large
    // picture for the archive's life; the larger of two is kept.
    if (bytes.get() != m_lentWhole || m_lentRoom > kLargestKeptPacked || m_lentRoom <= m_spareRoom)
        return;
    m_spareWhole = std::move(bytes);
    m_spareRoom = m_lentRoom;
    m_lentWhole = nullptr;
    m_lentRoom = 0;
}

int CZipArchive::ReadWhole(const wchar_t* name, std::unique_ptr<unsigned char[]>& bytes, int64_t& length)
{
    bytes.reset();
    length = 0;
    IEosStream* stream = nullptr;
    {
        CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
        Member* member = Lookup(name);
        if (member == nullptr)
            return ZipResult::kNoEntry;
        if (member->method != kMethodStored && member->method != kMethodDeflated)
            return ZipResult::kUnsupportedMethod;
        const int64_t size = member->uncompressedSize;
        const bool plausible =
            member->method == kMethodStored || size <= int64_t(member->compressedSize) * kDeflateMostExpansion;
        if (m_stream != nullptr && plausible && size <= kLargestWholeRead) {
            const int inflated = InflateWhole(*member, bytes, length);
            if (inflated != kUseTheStream)
                return inflated;
        }
        const int result = OpenEntryStream(member, 0);
        if (result != kOk)
            return Propagate(result, kReadMemberFailed);
        stream = member->stream;
    }
    // Read in pieces rather than into a buffer of the declared size: the
    // declaration may be a lie, and only the bytes that come take memory.
    constexpr size_t kPiece = size_t(1) << 16;
    std::vector<unsigned char> read;
    int result = stream->Open(kEosOpenRead);
    try {
        for (int64_t got = 1; result == kOk && got > 0;) {
            const size_t held = read.size();
            read.resize(held + kPiece);
            got = 0;
            result = stream->Read(read.data() + held, static_cast<int64_t>(kPiece), &got);
            read.resize(held + static_cast<size_t>(got > 0 ? got : 0));
        }
    } catch (const std::bad_alloc&) {
        result = kOutOfMemory;
    }
    stream->Close();
    if (result != kOk)
        return result;
    bytes.reset(new (std::nothrow) unsigned char[read.size() + 1]);
    if (bytes == nullptr)
        return kOutOfMemory;
    if (!read.empty())
        std::memcpy(bytes.get(), read.data(), read.size());
    bytes[read.size()] = 0;
    length = static_cast<int64_t>(read.size());
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    m_lentWhole = bytes.get();
    m_lentRoom = read.size() + 1;
    return kOk;
}

int CZipArchive::ExtractEntry(const wchar_t* name, const wchar_t** path, int mode)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (path == nullptr)
        return kInvalidArgument;
    Member* member = Lookup(name);
    if (member == nullptr)
        return ZipResult::kNoEntry;

    if (!member->extractedPath.IsEmpty() && member->extractionMode == mode &&
        FileExists(member->extractedPath.GetString())) {
        if (*path == nullptr) {
            *path = member->extractedPath.GetString();
            return kOk;
        }
        if (**path == 0)
            return kInvalidArgument;
        return CopyStreamToFile(*path, nullptr, member->extractedPath.GetString());
    }

    int result = OpenEntryStream(member, mode);
    if (result != kOk)
        return Propagate(result, kExtractMemberFailed);
    if (*path != nullptr && **path == 0)
        return kInvalidArgument;
    IEosStream* source = member->stream->Clone();
    if (source == nullptr)
        return kNoClone;
    if (*path != nullptr) {
        result = CopyStreamToFile(*path, source, nullptr);
        ReleaseStream(&source);
        return result;
    }
    // The file's name never comes from the member's name: a hostile name
    // cannot steer the file out of the work folder. The file is created
    // afresh, so no link planted in the folder is followed.
    wchar_t temp[kTempNameBuffer] = {};
    if (CreateTempFile(kTempNameBuffer, temp, m_workFolder.GetString(), L"") == 0) {
        ReleaseStream(&source);
        return ZipResult::kNoTempName;
    }
    result = CopyStreamToFile(temp, source, nullptr);
    ReleaseStream(&source);
    if (result != kOk)
        return result;
    if (!member->extractedPath.IsEmpty() && member->extractedPath != temp &&
        FileExists(member->extractedPath.GetString()))
        RemoveFile(member->extractedPath.GetString());
    member->extractedPath = temp;
    member->extractionMode = mode;
    if (!FileExists(member->extractedPath.GetString()))
        return kExtractNoFile;
    *path = member->extractedPath.GetString();
    return kOk;
}

void CZipArchive::DiscardExtracted(const wchar_t* name)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    Member* member = Lookup(name);
    if (member == nullptr)
        return;
    DropMemberStream(*member);
    if (!member->extractedPath.IsEmpty() && FileExists(member->extractedPath.GetString()))
        RemoveFile(member->extractedPath.GetString());
    member->extractedPath.Clear();
    member->extractionMode = 0;
}

int CopyStreamToFile(const wchar_t* target, IEosStream* source, const wchar_t* sourcePath)
{
    if (IsEmpty(target))
        return kInvalidArgument;
    IEosStream* made = nullptr;
    int result = kOk;
    if (source == nullptr) {
        if (IsEmpty(sourcePath)) {
            if (FileExists(target))
                RemoveFile(target);
            return kCopyNoSource;
        }
        result = MakeFileStream(sourcePath, kEosOpenNone, &made);
        if (result != kOk)
            return Propagate(result, kCopySourceStream);
        source = made;
    }
    IEosStream* output = nullptr;
    result = MakeFileStream(target, kEosOpenWrite, &output);
    if (result != kOk)
        result = Propagate(result, kCopyTargetStream);
    if (result == kOk) {
        result = source->Open(kEosOpenRead);
        if (result != kOk)
            result = Propagate(result, kCopyOpenSource);
    }
    if (result == kOk) {
        result = CopyStream(output, source, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
        if (result != kOk)
            result = Propagate(result, kCopyStream);
    }
    if (output != nullptr) {
        const int closed = output->Close();
        if (result == kOk && closed != kOk)
            result = Propagate(closed, kCopyCloseTarget);
        ReleaseStream(&output);
    }
    source->Close();
    ReleaseStream(&made);
    if (result != kOk && FileExists(target))
        RemoveFile(target);
    return result;
}
