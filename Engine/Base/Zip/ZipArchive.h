// The ZIP reader behind EPUB books. The archive is read once, front to back
// from its first local file header, into a map from member name to record;
// the central directory is never read. A member is served as a read-only
// window on a clone of the archive stream (with a raw deflate decorator for
// compressed members), so several members can be read at once, read whole
// in one call, or extracted to a file in the work folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"

class CStreamBufferCache;
class IEosStream;
struct libdeflate_decompressor;

// ZIP status codes.
namespace ZipResult {
constexpr int kBase = EngineResult::Range::kZip.first;
constexpr int kNoHeader = kBase + 0; // fewer than 30 bytes or another signature: the member list ends
constexpr int kNoWorkFolder = kBase + 1;
constexpr int kEmptyName = kBase + 2;
constexpr int kDescriptorRead = kBase + 3;
constexpr int kNoEntry = kBase + 5;
constexpr int kNoMemberStream = kBase + 6;
constexpr int kNoTempName = kBase + 7;
constexpr int kUnsupportedMethod = kBase + 8;
constexpr int kUnsupportedMode = kBase + 9;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kZip, kUnsupportedMode));
} // namespace ZipResult

// How the archive treats its stream when it resets.
namespace ZipOwnership {
constexpr int kRelease = 1;
constexpr int kDiscard = 3; // deletes the file behind the stream
} // namespace ZipOwnership

struct ZipArchiveParam {
    const wchar_t* workFolder; // null or empty: the engine's temporary folder
    int mode;                  // only 0 is supported
};

struct ZipEntryInfo {
    int method;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};

class CZipArchive {
public:
    static constexpr int kMethodStored = 0;
    static constexpr int kMethodDeflated = 8;

    struct Member {
        CWideString name;
        int64_t dataOffset = 0;
        int method = 0;
        uint32_t crc = 0; // CRC-32 of the uncompressed bytes
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        CWideString extractedPath; // empty when not extracted
        int extractionMode = 0;
        IEosStream* stream = nullptr; // owned
        int streamMode = 0;
    };

    explicit CZipArchive(const ZipArchiveParam& param);
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    int Open(const wchar_t* path);
    // Reads the member list from a stream the archive takes over; the
    // ownership kind says what becomes of the stream at reset. Open uses it
    // with a file stream.
    int Scan(IEosStream* stream, int ownership);

    // Names may carry leading "/" characters, which are ignored.
    int FindEntry(const wchar_t* name, ZipEntryInfo* info);
    bool HasEntry(const wchar_t* name);
    // *out null: receives the member stream, closed, still owned by the
    // archive. Otherwise the member's bytes are copied into *out. A member
    // stream fails with 6008 when the bytes read to its end do not match the
    // member's CRC-32; a copy or an extraction then fails as well.
    int ReadEntry(const wchar_t* name, IEosStream** out, int mode);
    // *path null: receives the path of a file in the work folder, owned by
    // the archive. Otherwise the member's bytes are written to *path.
    // Copies and extractions read a clone of the member stream, so a member
    // stream handed out before keeps its position.
    int ExtractEntry(const wchar_t* name, const wchar_t** path, int mode);
    void DiscardExtracted(const wchar_t* name);
    int OpenEntryStream(Member* member, int mode);
    // The member's bytes, whole, in a new buffer with one zero byte after
    // them (not counted in length). A deflated member is inflated in one
    // call and checked against its CRC-32; the result is what reading its
    // stream to the end gives (6008 for bytes that do not match).
    int ReadWhole(const wchar_t* name, std::unique_ptr<unsigned char[]>& bytes, int64_t& length);
    // Takes back the bytes of the last ReadWhole once the caller is done
    // with them: the next member read whole that fits goes into the same
    // block. Any other block is freed.
    void GiveBackWhole(std::unique_ptr<unsigned char[]> bytes);

    const CWideString& WorkFolder() const { return m_workFolder; }
    const CWideString& ArchivePath() const { return m_archivePath; }

private:
    struct DescriptorScan {
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint16_t capacity = 1024;
        uint16_t overlap = 16;
        unsigned char bytes[1024] = {};
    };

    Member* Lookup(const wchar_t* name);
    int ReadMembers(int64_t archiveLength);
    int SearchDescriptor(int64_t dataOffset);
    void DropMemberStream(Member& member);
    void Reset();
    // ReadWhole for a member whose declared size is plausible: kOk, the
    // failure reading its stream would end in as well, or -1 when only the
    // stream can tell (damaged or cut data, a short read).
    int InflateWhole(const Member& member, std::unique_ptr<unsigned char[]>& bytes, int64_t& length);

    int m_mode = 0;
    CRWLock m_lock;
    int m_ownership = 0;
    IEosStream* m_stream = nullptr;
    CWideString m_workFolder;
    CWideString m_archivePath;
    std::unique_ptr<DescriptorScan> m_scan;
    // The compressed bytes of the member read whole last, and the inflater,
    // kept from member to member.
    std::vector<unsigned char> m_packed;
    // The block of the last member read whole, as long as its reader holds
    // it, and the block given back for the next one (a reader parses a
    // chapter or a package file and gives its bytes back; each new block
    // would cost the allocator a sweep of its small free chunks).
    const unsigned char* m_lentWhole = nullptr;
    size_t m_lentRoom = 0;
    std::unique_ptr<unsigned char[]> m_spareWhole;
    size_t m_spareRoom = 0;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> m_inflater;
    // The process's spare stream buffers, shared by every archive and with
    // the member streams (and whatever clones them), which may outlive a
    // reset.
    std::shared_ptr<CStreamBufferCache> m_buffers;
    // Keyed by a view of each record's own name; hashed, since the names of
    // one book share long folder prefixes that a tree compares at every
    // level.
    std::unordered_map<std::wstring_view, Member> m_members;
};

// Copies a stream, or the file at sourcePath, into a new file at target. The
// target is removed again when anything fails.
int CopyStreamToFile(const wchar_t* target, IEosStream* source, const wchar_t* sourcePath);
