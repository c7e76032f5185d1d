/*
 * Creates a package object, opens and closes the stream beneath it, chooses its schema and builds
 * its folder tree. CreatePackage checks the parameters and settles the work folder; each open call
 * then goes through OpenInternal, which closes what was open, reads the header, walks the section
 * chain into the name index and picks a schema. The folder tree is derived from that index, built
 * at the first lookup and published through an atomic pointer. Public operations take m_lock and
 * the private helpers rely on it being held, while the on-demand work folder and the tree build
 * have mutexes of their own because readers can trigger both.
 */
#include "Engine/VELM/Package/VPKPackage.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <new>
#include <set>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamBufferCache.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKIndexSection.h"
#include "Engine/VELM/Package/VPKNode.h"
#include "Engine/VELM/Package/VPKPartPath.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

constexpr int kVPKPackageFile = EngineResult::LocationFile::kVPKPackage;
constexpr int kBadTableCoding = Location(kVPKPackageFile, 10);
constexpr int kVPKPackageNoResourceFolder = Location(kVPKPackageFile, 11);
constexpr int kNoWorkFolderMade = Location(kVPKPackageFile, 12);
constexpr int kNoSchemaName = Location(kVPKPackageFile, 30);
constexpr int kFormatWithoutPackage = Location(kVPKPackageFile, 31);
constexpr int kFormatVersionMismatch = Location(kVPKPackageFile, 32);
constexpr int kPackageDataNoStream = Location(kVPKPackageFile, 40);
constexpr int kPackageDataTooSmall = Location(kVPKPackageFile, 41);
constexpr int kPackageDataReadFailed = Location(kVPKPackageFile, 42);
constexpr int kGroupWithoutEntries = Location(kVPKPackageFile, 50);
constexpr int kTreeBuildFailed = Location(kVPKPackageFile, 60);
constexpr int kTreeDisabled = Location(kVPKPackageFile, 62);

constexpr int kMaxWorkFolderAttempts = 10000;
constexpr size_t kSpareStreamBuffers = 8;
const wchar_t* const kSchemaFolder = L"Resource/BinarySchema/VELM";

// Trims before appending, so "/data" and "/data/" both give "/data/", and a bare "/" shrinks to
// nothing and comes back as "/".
CWideString WithTrailingSlash(const wchar_t* folder)
{
    CWideString out(folder);
    out.TrimRight(L'/');
    out.AppendChar(L'/');
    return out;
}

// The folder in which the work folder is made: the given parent when it
// exists or can be made, else "/tmp/".
CWideString WorkFolderParent(const wchar_t* given)
{
    if (given != nullptr && given[0] != 0) {
        CWideString parent = WithTrailingSlash(given);
        // The path must also survive conversion to the locale's narrow encoding. One that converts
        // to null or to an empty string falls through to "/tmp/" without the folder being tested
        // or made.
        std::unique_ptr<char[]> narrow(WideToNarrowPath(parent.GetString(), kCodePageLocale));
        if (narrow != nullptr && narrow[0] != 0 &&
            (FileExists(parent.GetString()) || MakeDirectory(parent.GetString())))
            return parent;
    }
    return CWideString(L"/tmp/");
}

// A new folder "~VPKPAC<seconds>_<n>/" in the parent (or its fallback).
bool MakePackageWorkFolder(const wchar_t* parentGiven, CWideString& out)
{
    const CWideString parent = WorkFolderParent(parentGiven);
    const long seconds = static_cast<long>(std::time(nullptr));
    // With parent "/data" and a clock of 1000 the first candidate is "/data/~VPKPAC1000_0/", and a
    // refusal by MakeDirectory moves on to "/data/~VPKPAC1000_1/". The time is read once before
    // the loop, so only n changes, and out is written only on success.
    for (int n = 0; n < kMaxWorkFolderAttempts; ++n) {
        CWideString candidate;
        candidate.Format(L"%ls~VPKPAC%ld_%d/", parent.GetString(), seconds, n);
        if (!candidate.IsEmpty() && MakeDirectory(candidate.GetString())) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// The profiles are single bits, and a combination such as 3 has no suffix. GetSchemaFileName takes
// null as a sign to try its next source.
const wchar_t* ProfileSuffix(int profile)
{
    switch (profile) {
    case 1:
        return L"_A";
    case 2:
        return L"_P";
    case 4:
        return L"_I";
    case 8:
        return L"_M";
    case 16:
        return L"_Full";
    default:
        return nullptr;
    }
}

// The number holds the major version in the high byte and the minor in the low one: 257 is 0x101,
// hence "_v1.1". Unlike the last fallback in GetSchemaFileName, an unlisted number is not rounded
// to a neighbour.
const wchar_t* VersionSuffix(int formatVersion)
{
    switch (formatVersion) {
    case 256:
        return L"_v1.0";
    case 257:
        return L"_v1.1";
    case 258:
        return L"_v1.2";
    default:
        return nullptr;
    }
}

// The segments of a normalised path ("/a/b/" gives a, b).
std::vector<CWideString> Segments(const CWideString& path)
{
    std::vector<CWideString> out;
    const int n = path.GetLength();
    // Starts at 1 to skip the leading slash without checking it, so callers make sure it is there.
    // Empty segments are dropped, and "/" yields none, which makes both InsertPath and LookupPath
    // answer the root for it.
    int start = 1;
    while (start < n) {
        int slash = path.FindChar(L'/', static_cast<uint32_t>(start));
        if (slash < 0)
            slash = n;
        if (slash > start)
            out.push_back(path.Mid(static_cast<uint32_t>(start), static_cast<uint32_t>(slash - start)));
        start = slash + 1;
    }
    return out;
}

// Walks the normalised path down from root, making the folders and the part
// that are missing: a path ending in '/' ends in a folder. An existing node
// is taken whatever its kind.
int InsertPath(IVPKNode* root, const CWideString& path, IVPKNode** out)
{
    IVPKNode* node = root;
    const std::vector<CWideString> segments = Segments(path);
    // The path must not be empty, since its last character is read here. For "/a/b" the loop makes
    // folder a and part b; for "/a/b/" both are folders. Nodes made before a failing step stay in
    // the tree, and out is then left unwritten.
    const bool folder = path[static_cast<uint32_t>(path.GetLength() - 1)] == L'/';
    for (size_t i = 0; i < segments.size(); ++i) {
        IVPKNode* child = node->FindChild(segments[i]);
        if (child == nullptr) {
            const bool last = i + 1 == segments.size() && !folder;
            const int result = last ? node->AddPart(segments[i], &child) : node->AddFolder(segments[i], &child);
            if (result != kOk)
                return result;
            if (child == nullptr)
                return VPKResult::kBadNodeName;
        }
        node = child;
    }
    *out = node;
    return kOk;
}

} // namespace

int CreatePackage(int version, const VPKPackageParams* params, CVPKPackage** out, bool workFolderOnDemand)
{
    if (out == nullptr || version != 1 || params == nullptr)
        return kInvalidArgument;
    *out = nullptr;
    if (params->tableCoding > 3)
        return kBadTableCoding;
    if (params->resourceFolder == nullptr)
        return kVPKPackageNoResourceFolder;
    if (params->resourceFolder[0] == 0)
        return kInvalidArgument;
    CWideString resource(params->resourceFolder);
    // The slash is needed because GetSchemaFileName joins the schema folder directly onto this
    // string.
    if (resource[static_cast<uint32_t>(resource.GetLength() - 1)] != L'/')
        resource.AppendChar(L'/');

    // noWorkFolder wins over workFolderOnDemand. With neither set the folder is made at once, so a
    // failure shows up here and not at the first temporary file.
    const bool onDemand = !params->noWorkFolder && workFolderOnDemand;
    CWideString work;
    if (!params->noWorkFolder && !onDemand && !MakePackageWorkFolder(params->workFolderParent, work))
        return kNoWorkFolderMade;
    CVPKPackage* package = new (std::nothrow)
        CVPKPackage(resource, work, params->tableCoding, params->noWorkFolder != 0, params->noPartTree != 0);
    if (package == nullptr) {
        // No package exists whose destructor would remove the work folder just made, so it is
        // removed here.
        if (!work.IsEmpty()) {
            CWideString folder = work;
            folder.TrimRight(L'/');
            RemoveDirectoryTree(folder.GetString());
        }
        return kOutOfMemory;
    }
    if (onDemand)
        package->MakeWorkFolderOnDemand(CWideString(params->workFolderParent != nullptr ? params->workFolderParent
                                                                                          : L""));
    *out = package;
    return kOk;
}

// Called before CreatePackage hands the package out, so no other thread can see it yet. That is
// why EnsureWorkFolder may test m_workOnDemand without taking the mutex.
void CVPKPackage::MakeWorkFolderOnDemand(const CWideString& parent)
{
    m_workOnDemand = true;
    m_workParent = parent;
}

void CVPKPackage::SetWorkParentMaker(std::function<int(CWideString&)> maker)
{
    const std::lock_guard<std::mutex> hold(m_workFolderMutex);
    m_workParentMaker = std::move(maker);
}

// Makes the folder at the first call and answers the same one afterwards. The mutex is needed
// because callers holding only the read lock may arrive together. A failure leaves m_workFolder
// empty, so the next call runs the maker and tries again. The maker runs with the mutex held and
// must not call SetWorkParentMaker or anything else that needs the folder.
const CWideString& CVPKPackage::EnsureWorkFolder() const
{
    if (!m_workOnDemand)
        return m_workFolder;
    const std::lock_guard<std::mutex> hold(m_workFolderMutex);
    if (!m_workFolder.IsEmpty())
        return m_workFolder;
    CWideString parent = m_workParent;
    if (m_workParentMaker && m_workParentMaker(parent) != kOk)
        return m_workFolder; // empty: nothing that needs it can be done
    CWideString made;
    if (MakePackageWorkFolder(parent.GetString(), made))
        m_workFolder = made;
    return m_workFolder;
}

CVPKPackage::CVPKPackage(const CWideString& resourceFolder, const CWideString& workFolder, uint8_t tableCoding,
                         bool noWorkFolder, bool noPartTree)
    : m_currentFolder(L"/"), m_tableCoding(tableCoding), m_resourceFolder(resourceFolder), m_workFolder(workFolder),
      m_noWorkFolder(noWorkFolder), m_noPartTree(noPartTree)
{
    CRWLock::Create(&m_lock);
    try {
        m_buffers = std::make_shared<CStreamBufferCache>(kSpareStreamBuffers);
    } catch (...) {
        // Without a cache every part stream takes its buffers from the heap.
    }
}

// Streams of other kinds, such as memory streams, are left as they are. The cache is held through
// a shared pointer, and without one this does nothing.
void CVPKPackage::ShareBuffers(IEosStream* stream) const
{
    if (!m_buffers || stream == nullptr)
        return;
    if (auto* file = dynamic_cast<CEosFileStream*>(stream))
        file->UseBufferCache(m_buffers);
    else if (auto* deflate = dynamic_cast<CEosDeflateStream*>(stream))
        deflate->UseBufferCache(m_buffers);
}

CVPKPackage::~CVPKPackage()
{
    // Streams and temporary files are let go before their folder is deleted. The member is read
    // directly below because EnsureWorkFolder would make an on-demand folder just to remove it
    // again.
    CloseInternal();
    if (!m_noWorkFolder && !m_workFolder.IsEmpty()) {
        CWideString folder = m_workFolder;
        folder.TrimRight(L'/');
        RemoveDirectoryTree(folder.GetString());
    }
    CRWLock::Destroy(&m_lock);
}

// ---------------------------------------------------------------------------
// Opening and closing

namespace {

// A file stream on the path, not opened; null for an empty path.
IEosStream* MakeFileStream(const CWideString& path)
{
    IEosStream* stream = nullptr;
    EosFileStreamParam param{path.GetString(), 0};
    if (path.IsEmpty() || CreateStream(&stream, kEosStreamFile, &param, kEosOpenNone) != kOk)
        return nullptr;
    return stream;
}

} // namespace

// A path that gives no stream returns before OpenInternal, so the package open until then stays
// open. m_path is set only after success, because OpenInternal clears it on the way.
int CVPKPackage::OpenPath(const CWideString& path, bool readOnly)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    IEosStream* stream = MakeFileStream(path);
    if (stream == nullptr)
        return VPKResult::kNoStream;
    const int result = OpenInternal(stream, readOnly, 0, VPKStreamKind::kPathFile);
    if (result == kOk)
        m_path = path;
    return result;
}

int CVPKPackage::OpenStream(IEosStream* stream, bool readOnly)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return OpenInternal(stream, readOnly, 0, VPKStreamKind::kCaller);
}

int CVPKPackage::OpenPathReadOnly(const CWideString& path, int sectionLimit)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    IEosStream* stream = MakeFileStream(path);
    if (stream == nullptr)
        return VPKResult::kNoStream;
    const int result = OpenInternal(stream, true, sectionLimit, VPKStreamKind::kPathFile);
    if (result == kOk)
        m_path = path;
    return result;
}

int CVPKPackage::OpenStreamReadOnly(IEosStream* stream, int sectionLimit)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return OpenInternal(stream, true, sectionLimit, VPKStreamKind::kCaller);
}

int CVPKPackage::OpenMemory(const void* buffer, int64_t length, int sectionLimit)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (buffer == nullptr || length <= 0)
        return kInvalidArgument;
    IEosStream* stream = CEosMemoryStream::Create(const_cast<void*>(buffer), length, length);
    if (stream == nullptr)
        return kOutOfMemory;
    return OpenInternal(stream, true, sectionLimit, VPKStreamKind::kMemory);
}

// Takes over the stream in every outcome: a failure closes it, and one the package made is also
// released. The folder check comes before CloseInternal, so failing there keeps the current
// package, while any later failure leaves the package closed. A null stream gets as far as closing
// the old package and then answers kNoStream.
int CVPKPackage::OpenInternal(IEosStream* stream, bool readOnly, int sectionLimit, int streamKind)
{
    // Entry windows are clones of the package stream and take the cache.
    if (streamKind != VPKStreamKind::kCaller)
        ShareBuffers(stream);
    if ((!m_noWorkFolder && !m_workOnDemand && m_workFolder.IsEmpty()) || m_resourceFolder.IsEmpty()) {
        if (stream != nullptr) {
            stream->Close();
            if (streamKind != VPKStreamKind::kCaller)
                ReleaseStream(&stream);
        }
        return VPKResult::kNoFolders;
    }
    CloseInternal();
    if (stream == nullptr)
        return VPKResult::kNoStream;
    m_stream = stream;
    // The kind is set before the first step that can fail, since CloseInternal uses it to decide
    // whether the stream is released or only closed.
    m_streamKind = streamKind;
    if (m_stream->Open(kEosOpenRead) != kOk) {
        CloseInternal();
        return VPKResult::kNoStream;
    }
    std::unique_ptr<CVPKHeader> header(new (std::nothrow) CVPKHeader());
    if (!header) {
        CloseInternal();
        return kOutOfMemory;
    }
    int result = header->Read(m_stream);
    if (result != kOk) {
        CloseInternal();
        return result;
    }
    m_offsetWidth = header->offsetWidth;
    m_rawOffsetWidth = header->rawOffsetWidth;
    m_reservedByte = header->reserved;
    m_sectionCount = header->sectionCount;
    m_header = std::move(header);
    result = ReadSections(sectionLimit);
    if (result == kOk)
        result = ResolveSchema();
    if (result != kOk) {
        CloseInternal();
        return result;
    }
    // Set last because CloseInternal resets it to true. The stream itself has been opened for
    // reading only, even when readOnly is false.
    m_readOnly = readOnly;
    return kOk;
}

// A limit of zero or less reads the whole chain; with 5 sections announced and a limit of 2, only
// the first two are read. A chain that ends early is an error: with 3 announced and a next offset
// of 0 in the second, the third pass answers kShortChain. Sections read before a failure stay in
// place until OpenInternal calls CloseInternal.
int CVPKPackage::ReadSections(int sectionLimit)
{
    uint32_t toRead = m_header->sectionCount;
    if (sectionLimit > 0 && static_cast<uint32_t>(sectionLimit) < toRead)
        toRead = static_cast<uint32_t>(sectionLimit);
    const int64_t size = PackageStreamSize();
    int64_t offset = m_header->firstSection;
    std::set<int64_t> visited;
    for (uint32_t i = 0; i < toRead; ++i) {
        if (offset <= 0)
            return VPKResult::kShortChain;
        // A chain that comes back to a section already read would otherwise
        // be walked round and round up to the announced count.
        if (!visited.insert(offset).second)
            return VPKResult::kBadSectionHeader;
        std::unique_ptr<CVPKIndexSection> section(new (std::nothrow) CVPKIndexSection(
            static_cast<int>(i), m_header->version, m_offsetWidth, m_reservedByte, 0));
        if (!section)
            return kOutOfMemory;
        const int result = section->Read(m_stream, offset, size);
        if (result != kOk)
            return result;
        m_nameIndex.Reserve(section->entries.size());
        try {
            for (const auto& entry : section->entries) {
                // No group is current while opening, so the entries get 100, 101, 102 and so on in
                // file order. BuildFolderTree sorts by these numbers.
                NumberEntry(entry.get());
                if (!m_nameIndex.Add(entry.get()))
                    return kOutOfMemory;
            }
            offset = section->next;
            m_sections.push_back(std::move(section));
        } catch (...) {
            return kOutOfMemory;
        }
    }
    return kOk;
}

int CVPKPackage::Close()
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CloseInternal();
    return kOk;
}

// Every branch leaves m_stream null, so a second call does nothing. It depends on m_streamKind
// still describing this stream, which is why CloseInternal resets the kind only afterwards.
void CVPKPackage::ReleasePackageStream()
{
    if (m_stream == nullptr)
        return;
    switch (m_streamKind) {
    case VPKStreamKind::kTempFile:
    case VPKStreamKind::kTempMemory:
        m_stream->Discard();
        m_stream = nullptr;
        break;
    case VPKStreamKind::kCaller:
        m_stream->Close();
        m_stream = nullptr;
        break;
    default:
        m_stream->Close();
        ReleaseStream(&m_stream);
        break;
    }
}

// Returns the package to its unopened state and can be called when nothing is open. Cached part
// streams go first, as they may be windows on the package stream released next. The table coding,
// the resource and work folders and the file given to SetSchemaFile are kept for the next opening.
void CVPKPackage::CloseInternal()
{
    DropPartCache();
    ReleasePackageStream();
    DiscardWriteTemps();
    ReleaseFolderTree();
    m_header.reset();
    // Entries are referred to by the name index: empty it before the
    // sections that own them go.
    m_nameIndex.Clear();
    m_sections.clear();
    m_retiredSections.clear();
    m_currentFolder = L"/";
    m_usesSXC = false;
    m_sectionCount = 0;
    m_schemaPath.Clear();
    m_ownSchemaPart = false;
    m_path.Clear();
    m_formatVersion = 0;
    m_profile = 0;
    m_streamKind = VPKStreamKind::kNone;
    m_readOnly = true;
    m_modified = false;
    m_nextGroupNumber = 100;
    m_currentGroup = -1;
    m_groupCounts.clear();
}

// Without a current group each entry starts a group of its own at index 0. With one, it takes that
// group's number and the next value of its counter, which starts at 0 when the map first creates
// it. ClearCurrentGroup keeps the counters, so choosing the same group again goes on counting.
void CVPKPackage::NumberEntry(CVPKEntry* entry)
{
    if (m_currentGroup < 0) {
        entry->groupNumber = m_nextGroupNumber++;
        entry->groupIndex = 0;
        return;
    }
    entry->groupNumber = m_currentGroup;
    entry->groupIndex = m_groupCounts[m_currentGroup]++;
}

// The stream is returned unopened. An empty path tells the caller that the data lives in memory,
// which happens only for a package without a work folder; if a work folder is wanted but cannot be
// made, the call fails and does not fall back to memory.
int CVPKPackage::MakeTempStream(IEosStream** out, CWideString* path)
{
    *out = nullptr;
    if (path != nullptr)
        path->Clear();
    if (!HasWorkFolder()) {
        IEosStream* memory = nullptr;
        if (CreateStream(&memory, kEosStreamDynamicMemory, nullptr, kEosOpenNone) != kOk)
            return VPKResult::kNoTempStream;
        *out = memory;
        return kOk;
    }
    wchar_t name[kVPKTempNameCapacity] = {};
    const CWideString& folder = EnsureWorkFolder();
    if (folder.IsEmpty() || CreateTempFile(kVPKTempNameCapacity, name, folder.GetString(), L"~~VPK") <= 0)
        return VPKResult::kNoTempStream;
    IEosStream* file = MakeFileStream(CWideString(name));
    if (file == nullptr) {
        // CreateTempFile has already put the file on disk, and no stream exists that could remove
        // it later.
        RemoveFile(name);
        return VPKResult::kNoTempStream;
    }
    ShareBuffers(file);
    if (path != nullptr)
        *path = name;
    *out = file;
    return kOk;
}

int64_t CVPKPackage::PackageStreamSize() { return m_stream != nullptr ? m_stream->GetSize() : -1; }

// ---------------------------------------------------------------------------
// Queries and settings

bool CVPKPackage::IsModified() { return m_modified; }

// Meant to be called twice: a null buffer answers the size needed, then a buffer of at least that
// size receives the bytes. When the buffer is too small, size keeps the caller's value. The write
// lock is taken although nothing is changed, because reading moves the position of the shared
// stream.
int CVPKPackage::ReadPackageData(void* buffer, int64_t* size)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (size == nullptr)
        return kInvalidArgument;
    if (m_stream == nullptr)
        return kPackageDataNoStream;
    const int64_t streamSize = m_stream->GetSize();
    if (streamSize < 0)
        return kPackageDataNoStream;
    if (buffer == nullptr) {
        *size = streamSize;
        return kOk;
    }
    if (*size < streamSize)
        return kPackageDataTooSmall;
    const int64_t position = m_stream->Tell();
    const bool ok = ReadAt(m_stream, 0, buffer, streamSize);
    m_stream->Seek(position < 0 ? 0 : position, kEosSeekBegin);
    if (!ok)
        return kPackageDataReadFailed;
    *size = streamSize;
    return kOk;
}

int CVPKPackage::GetPackageVersion()
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return m_header ? m_header->version : 0;
}

// Answers the count kept from the header, not the number of sections loaded: a package of 5
// sections opened with a limit of 2 still answers 5.
int CVPKPackage::GetSectionCount()
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return static_cast<int>(m_sectionCount);
}

int CVPKPackage::SetTableCoding(int flags)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (flags < 0 || flags > 3)
        return kBadTableCoding;
    m_tableCoding = static_cast<uint8_t>(flags);
    // An unsaved section was made with the earlier flags and has to follow the change. It can only
    // be the last one; sections read from the file keep the coding they were stored with.
    if (!m_sections.empty() && m_sections.back()->IsUnsaved())
        m_sections.back()->tableFlags = m_tableCoding;
    return kOk;
}

int CVPKPackage::SetCurrentGroup(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CWideString name;
    const int result = Normalize(path, &name);
    if (result != kOk)
        return result;
    const CVPKNameIndex::Part* part = m_nameIndex.Find(name);
    if (part == nullptr || part->entries.empty())
        return kGroupWithoutEntries;
    // Takes the number of the part's oldest entry, the same one BuildFolderTree sorts by, so
    // entries numbered from now on fall into that part's group. Entries numbered before are not
    // touched.
    m_currentGroup = part->entries.front()->groupNumber;
    return kOk;
}

int CVPKPackage::ClearCurrentGroup()
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    m_currentGroup = -1;
    return kOk;
}

// ---------------------------------------------------------------------------
// Binary XML schema

int CVPKPackage::GetSchemaPath(CWideString& out)
{
    // Resolving may extract the package's own schema part, which changes the
    // cache: done under the write lock like any other change.
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    out = GetSXCSchema();
    return out.IsEmpty() ? kFailed : kOk;
}

int CVPKPackage::SetFormat(int profile, int formatVersion)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (!m_header || m_stream == nullptr)
        return kFormatWithoutPackage;
    // Format 258 and above needs a version 1.1 container and anything lower needs 1.0, so asking
    // for 257 on a 1.1 package fails. The check comes before the assignments, so a mismatch leaves
    // the profile, format and schema as they were.
    const int needed = formatVersion >= 258 ? kVersion11 : kVersion10;
    if (m_header->version != needed)
        return kFormatVersionMismatch;
    m_profile = profile;
    m_formatVersion = formatVersion;
    ForgetSchema();
    return ResolveSchema();
}

// Only stores the path. A schema already resolved stays in use until SetFormat or closing clears
// it, and a file matching the profile and format version is still preferred over this one.
int CVPKPackage::SetSchemaFile(const wchar_t* path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (path == nullptr || path[0] == 0)
        return kInvalidArgument;
    if (!FileExists(path))
        return VPKResult::kNoSchemaFile;
    m_schemaFile = path;
    return kOk;
}

void CVPKPackage::ForgetSchema()
{
    m_schemaPath.Clear();
    m_ownSchemaPart = false;
}

// Decides where the schema comes from without extracting anything. A schema part inside the
// package wins, but only with a work folder, as it has to be extracted to a file. Having no format
// version and no schema file is not an error: the path stays empty, which is usual right after
// opening because closing resets the format to 0.
int CVPKPackage::ResolveSchema()
{
    if (m_ownSchemaPart || !m_schemaPath.IsEmpty())
        return kOk;
    if (HasWorkFolder() && m_nameIndex.Contains(CWideString(kSchemaPartName))) {
        m_ownSchemaPart = true;
        return kOk;
    }
    if (m_resourceFolder.IsEmpty() || (m_formatVersion == 0 && m_schemaFile.IsEmpty()))
        return kOk;
    m_schemaPath = GetSchemaFileName();
    return m_schemaPath.IsEmpty() ? kNoSchemaName : kOk;
}

// Tries three sources in turn. With resource folder "/res/", profile 2 and version 257 the first
// is "/res/Resource/BinarySchema/VELM_P_v1.1.bsg"; next comes the file from SetSchemaFile. The
// last, the "_Full" schema, is answered without checking that it exists, and there every version
// from 258 up counts as 1.2 and anything but 257 below that as 1.0.
CWideString CVPKPackage::GetSchemaFileName() const
{
    if (!m_resourceFolder.IsEmpty() && m_formatVersion != 0) {
        const wchar_t* profile = ProfileSuffix(m_profile);
        const wchar_t* version = VersionSuffix(m_formatVersion);
        if (profile != nullptr && version != nullptr) {
            CWideString name = m_resourceFolder + kSchemaFolder + profile + version + L".bsg";
            if (FileExists(name.GetString()))
                return name;
        }
    }
    if (!m_schemaFile.IsEmpty() && FileExists(m_schemaFile.GetString()))
        return m_schemaFile;
    const wchar_t* version = m_formatVersion >= 258 ? L"_v1.2" : (m_formatVersion == 257 ? L"_v1.1" : L"_v1.0");
    return m_resourceFolder + kSchemaFolder + L"_Full" + version + L".bsg";
}

// Extracts the package's own schema part on first use and remembers the resulting path. A nested
// call made during the extraction gets the resource folder's schema, and the outer call then
// replaces that path with the extracted file. If extraction fails, m_ownSchemaPart is cleared so
// that later calls do not try again.
CWideString CVPKPackage::GetSXCSchema()
{
    ResolveSchema();
    if (m_ownSchemaPart && m_schemaPath.IsEmpty()) {
        bool extracted = false;
        // The schema part is itself read through filters; one that asked for
        // the schema again would never end.
        if (HasWorkFolder() && !m_extractingSchema) {
            m_extractingSchema = true;
            CWideString target;
            VPKPartRequest request{255, nullptr};
            extracted = ExtractInternal(CWideString(kSchemaPartName), target, 0, &request) == kOk;
            m_extractingSchema = false;
            if (extracted)
                m_schemaPath = target;
        }
        if (!extracted) {
            m_schemaPath = GetSchemaFileName();
            m_ownSchemaPart = false;
        }
    }
    return m_schemaPath;
}

// ---------------------------------------------------------------------------
// Folder tree

void CVPKPackage::ReleaseFolderTree()
{
    // The published pointer is cleared before the nodes are destroyed, so TreeRoot cannot pick up
    // a root that is going away.
    m_publishedRoot.store(nullptr, std::memory_order_release);
    m_rootFolder.reset();
}

// The acquire load pairs with the release store in BuildFolderTree: a thread that sees the pointer
// also sees the finished nodes and needs no mutex. A failed build leaves the pointer null, so the
// next call builds again.
CVPKNode* CVPKPackage::TreeRoot()
{
    CVPKNode* root = m_publishedRoot.load(std::memory_order_acquire);
    if (root != nullptr)
        return root;
    // A lookup under the read lock may be the first to need the tree: only
    // one thread builds it, the others wait for it here.
    std::lock_guard<std::mutex> hold(m_treeMutex);
    root = m_publishedRoot.load(std::memory_order_acquire);
    if (root == nullptr && BuildFolderTree() == kOk)
        root = m_publishedRoot.load(std::memory_order_acquire);
    return root;
}

int CVPKPackage::BuildFolderTree()
{
    ReleaseFolderTree();
    std::unique_ptr<CVPKNode> root(new (std::nothrow) CVPKNode(CWideString(L"/"), nullptr, true));
    if (!root)
        return kOutOfMemory;
    struct Record {
        int groupNumber;
        int groupIndex;
        int sectionIndex;
        const VPKPartName* name;
    };
    std::vector<Record> records;
    try {
        for (const CVPKNameIndex::Part* part : m_nameIndex.Ordered()) {
            const CVPKEntryList& list = part->entries;
            const VPKPartName& name = part->name;
            if (list.empty())
                continue;
            const CVPKEntry* newest = list.back();
            // The newest entry decides whether the part exists at all; one that is not present or
            // has no data block keeps the name out of the tree.
            if (!newest->present || !VPKKind::HasBlock(newest->kind))
                continue;
            const CVPKEntry* oldest = list.front();
            // The position comes from the oldest entry, so rewriting a part does not move it: if A
            // began at 100 and B at 101, a newer entry for A still leaves it ahead of B. Parts
            // whose oldest entry is not present get zeros and come before the rest, whose numbers
            // start at 100.
            if (oldest->present)
                records.push_back({oldest->groupNumber, oldest->groupIndex, oldest->sectionIndex, &name});
            else
                records.push_back({0, 0, 0, &name});
        }
    } catch (...) {
        return kOutOfMemory;
    }
    // Children appear in the order in which a full rewrite lays the parts out.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.groupNumber != b.groupNumber)
            return a.groupNumber < b.groupNumber;
        if (a.groupIndex != b.groupIndex)
            return a.groupIndex < b.groupIndex;
        return a.sectionIndex < b.sectionIndex;
    });
    for (const Record& record : records) {
        // A name read from a file may be longer than any path a lookup can
        // ask for; as a chain of thousands of folders it would only make the
        // tree deep.
        if (record.name->Length() == 0 || record.name->Length() >= static_cast<uint32_t>(kVPKMaxPartPath))
            continue;
        const CWideString name = record.name->ToString();
        IVPKNode* node = nullptr;
        // The leading slash is required because Segments skips the first character unseen. A name
        // that InsertPath refuses does not stop the build.
        if (!name.IsEmpty() && name[0] == L'/' && name.GetLength() < kVPKMaxPartPath)
            InsertPath(root.get(), name, &node);
    }
    m_rootFolder = std::move(root);
    // Published only once the tree is complete, since readers may walk it without the mutex as
    // soon as the pointer is set.
    m_publishedRoot.store(m_rootFolder.get(), std::memory_order_release);
    return kOk;
}

int CVPKPackage::EnsurePath(const CWideString& path, IVPKNode** out)
{
    *out = nullptr;
    if (m_noPartTree)
        return kTreeDisabled;
    CVPKNode* root = TreeRoot();
    if (root == nullptr)
        return kTreeBuildFailed;
    if (path.IsEmpty() || path[0] != L'/')
        return VPKResult::kBadPath;
    return InsertPath(root, path, out);
}

// Makes no nodes, unlike EnsurePath. The kind of the node is not compared with the path, so "/a/b"
// and "/a/b/" find the same one. A null answer can mean a missing node, a tree that could not be
// built or a package that is not open.
IVPKNode* CVPKPackage::LookupPath(const CWideString& path)
{
    if (m_noPartTree || !m_header || path.IsEmpty() || path[0] != L'/')
        return nullptr;
    IVPKNode* node = TreeRoot();
    for (const CWideString& segment : Segments(path)) {
        if (node == nullptr)
            break;
        node = node->FindChild(segment);
    }
    return node;
}

// Removes parts only; a folder or the root is refused, and a path that is not there counts as
// done. If "/a/b/c" was the only part below a, removing it also takes b and then a, while the root
// stays.
int CVPKPackage::RemovePathNode(const CWideString& path)
{
    if (m_noPartTree)
        return kTreeDisabled;
    IVPKNode* node = LookupPath(path);
    if (node == nullptr)
        return kOk;
    if (node->IsFolder() || node->GetParent() == nullptr)
        return VPKResult::kCannotRemoveNode;
    // Fetched before the removal, because the parent owns the node and destroys it there.
    IVPKNode* parent = node->GetParent();
    const int result = parent->RemoveChild(node->GetName());
    if (result != kOk)
        return result;
    // Folders that the removal left empty go too, up to the root.
    while (parent->GetParent() != nullptr && !parent->HasChildren()) {
        IVPKNode* above = parent->GetParent();
        above->RemoveChild(CWideString(parent->GetName()));
        parent = above;
    }
    return kOk;
}

// The first call may build the whole tree under the read lock, which m_treeMutex makes possible.
// The node belongs to the package and must not be used after its part is removed or the tree is
// released, for instance by closing.
IVPKNode* CVPKPackage::FindNode(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (m_noPartTree)
        return nullptr;
    CWideString name;
    if (Normalize(path, &name) != kOk)
        return nullptr;
    return LookupPath(name);
}
