// The VPK package object: the one way the engine reads and writes a VELM
// book's package file. It keeps the header, the index sections read from the
// file with an index from part names to their entries, a cache of the part
// streams it handed out, the temporary storage of new and decoded data, and
// the choice of the binary XML schema. New parts go into one unsaved section
// until a save writes it (appended, merged with the section before, or as a
// full rewrite).
//
// Every public operation runs under the package's reader-writer lock, which
// is not recursive: no public operation calls another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Package/IVPKFilterHost.h"
#include "Engine/VELM/Package/IVPKNode.h"
#include "Engine/VELM/Package/VPKEntry.h"
#include "Engine/VELM/Package/VPKFilterChain.h"
#include "Engine/VELM/Package/VPKFormat.h"
#include "Engine/VELM/Package/VPKNameIndex.h"

class CStreamBufferCache;
class CVPKIndexSection;
class CVPKNode;
class IEosStream;

// The record given to CreatePackage.
struct VPKPackageParams {
    const wchar_t* workFolderParent; // null or empty: "/tmp/"
    const wchar_t* resourceFolder;   // required
    uint8_t tableCoding;             // bit 0 name tables coded, bit 1 entry tables; 0-3
    uint8_t noWorkFolder;            // temporary data in memory; no SXC filters
    uint8_t noPartTree;              // no folder tree; the name index answers
};

// What GetNodeInfo reports of a folder or part.
struct VPKPartInfo {
    CWideString path;
    bool isFolder = false;
    std::vector<int> sections; // sections holding the part's entries, newest first
    bool removed = false;
    int64_t blockOffset = -1;  // absolute offset of the oldest data block visited
    int64_t totalLength = 0;   // stored bytes of the data entries visited
    int64_t storedLength = -1; // of the newest whole or replacement entry
    ECSList ecs;               // of that entry
    uint8_t digestFlag = 0;    // of that entry
};

// Room for the path of a temporary file the package makes.
constexpr int kVPKTempNameCapacity = 260;

// Who owns the package stream.
namespace VPKStreamKind {
constexpr int kNone = 0;
constexpr int kPathFile = 1;   // opened from a path: released
constexpr int kMemory = 2;     // over a caller's buffer: released
constexpr int kCaller = 3;     // the caller's stream: only closed
constexpr int kTempFile = 4;   // made by Create in the work folder: discarded
constexpr int kTempMemory = 5; // made by Create without a work folder: discarded
} // namespace VPKStreamKind

class CVPKPackage;

// Makes a package: version must be 1 and params given (5). The work folder
// "~VPKPAC<seconds>_<n>/" is made in workFolderParent (or "/tmp/") unless
// noWorkFolder is set; with workFolderOnDemand only once a temporary file,
// an extraction or a binary XML part needs it, so a package that is only
// read makes none.
int CreatePackage(int version, const VPKPackageParams* params, CVPKPackage** out, bool workFolderOnDemand = false);

// Privately a filter host: only the package's own operations build filter
// chains, so its callers see none of the host's calls.
class CVPKPackage : private IVPKFilterHost {
public:
    virtual ~CVPKPackage();

    // For a work folder made on demand: the maker makes the folder it is
    // made in (answering 0 and the folder), when the package first needs it.
    void SetWorkParentMaker(std::function<int(CWideString&)> maker);

    // Starting, opening, closing.
    virtual int Create(const CWideString& path, int profile, int formatVersion, uint8_t offsetWidth, uint8_t reserved);
    virtual int OpenPath(const CWideString& path, bool readOnly);
    virtual int OpenStream(IEosStream* stream, bool readOnly);
    virtual int OpenPathReadOnly(const CWideString& path, int sectionLimit);
    virtual int OpenStreamReadOnly(IEosStream* stream, int sectionLimit);
    virtual int OpenMemory(const void* buffer, int64_t length, int sectionLimit);
    virtual int Close();

    // Saving.
    virtual int Save(bool incremental, bool merge);
    virtual int SaveAs(const CWideString& path, bool incremental, bool merge);
    virtual bool IsModified();
    virtual int ReadPackageData(void* buffer, int64_t* size);

    // Writing parts: mode 1.
    virtual int WritePartFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters,
                                  int count, bool digest);
    virtual int WritePartFromBuffer(const CWideString& path, const void* buffer, int64_t length,
                                    const VPKFilterSpec* filters, int count, bool digest);
    virtual int WritePartFromStream(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                    int count, bool digest);
    virtual int RemovePart(const CWideString& path);
    // Bytes encoded already (a block as another package stores it) written
    // as the part with their codes recorded and no filter applied again.
    // Neither the SXC nor the cipher code is taken: what they encode
    // depends on the package's schema or on a key.
    virtual int WriteStoredPart(const CWideString& path, const void* bytes, int64_t length, const ECSList& codes);
    // Mode 3.
    virtual int WritePartFromFileMode3(const CWideString& path, const CWideString& filePath,
                                       const VPKFilterSpec* filters, int count, bool digest);
    virtual int WritePartFromBufferMode3(const CWideString& path, const void* buffer, int64_t length,
                                         const VPKFilterSpec* filters, int count, bool digest);
    virtual int WritePartFromStreamMode3(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                         int count, bool digest);
    // Mode 2: appended pieces.
    virtual int AppendPartFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters,
                                   int count);
    virtual int AppendPartFromBuffer(const CWideString& path, const void* buffer, int64_t length,
                                     const VPKFilterSpec* filters, int count);
    virtual int AppendPartFromStream(const CWideString& path, IEosStream* stream, const VPKFilterSpec* filters,
                                     int count);
    virtual int AddPartFilters(const CWideString& path, const VPKFilterSpec* filters, int count);
    virtual int GetPartDigestFlag(const CWideString& path);

    // Reading parts.
    virtual int ExtractPart(const CWideString& path, CWideString& target, int sectionLimit, VPKPartRequest* request);
    // The part's data as a closed stream, which the caller opens (mode 1),
    // reads and closes. The stream belongs to the package, never to the
    // caller, who must not release or discard it: the package keeps it in
    // its stream cache, hands the same stream to the next request for the
    // part, and deletes it when the part's cache is dropped (ReleasePartCache,
    // writing or removing the part, a save, closing) or the package goes. A
    // caller that keeps reading past any of these, or wants a position of
    // its own, reads a Clone, which is then the caller's to release.
    virtual int OpenPartStream(const CWideString& path, IEosStream** out, int sectionLimit, VPKPartRequest* request,
                               bool materialise);
    virtual int ReadPart(const CWideString& path, void* buffer, int64_t* size, int sectionLimit,
                         VPKPartRequest* request);
    // The bytes of a part as stored (no filter undone) when the part is one
    // block of a saved section: read from the package's own stream, which
    // stays open, so a run of small parts opens no file each. 0; 1 for a
    // part stored otherwise (ReadPart reads it); a read code. codes, when
    // given, receives the filter codes of the block.
    virtual int ReadStoredBlock(const CWideString& path, std::vector<uint8_t>& out, ECSList* codes = nullptr);
    virtual int ReleasePartCache(const CWideString& path);

    // Queries.
    virtual int GetPackageVersion();
    virtual int GetSectionCount();
    virtual int GetPathKind(const CWideString& path);
    virtual int ListParts(const CWideString& folder, std::vector<CWideString>& out);
    virtual IVPKNode* FindNode(const CWideString& path);
    virtual int GetNodeInfo(VPKPartInfo* info, IVPKNode* node, int sectionLimit);
    virtual int GetPartInfo(VPKPartInfo* info, const CWideString& path, int sectionLimit);
    virtual int GetPartLocation(const CWideString& path, int64_t* offset, int64_t* length);

    // Schema and settings.
    virtual int GetSchemaPath(CWideString& out);
    virtual int SetFormat(int profile, int formatVersion);
    virtual int SetSchemaFile(const wchar_t* path);
    virtual int SetTableCoding(int flags);
    virtual int VerifyPartChecksums(int all);
    virtual int SetCurrentGroup(const CWideString& path);
    virtual int ClearCurrentGroup();

private:
    friend int CreatePackage(int, const VPKPackageParams*, CVPKPackage**, bool);

    // Entries gathered for one read or write.
    using EntryList = std::vector<CVPKEntry*>;
    using RecordList = std::vector<std::unique_ptr<VPKStreamRecord>>;

    CVPKPackage(const CWideString& resourceFolder, const CWideString& workFolder, uint8_t tableCoding,
                bool noWorkFolder, bool noPartTree);
    // With a folder made on demand: made in parent (or its fallback) when
    // first needed, after the maker (when set) has made the parent.
    void MakeWorkFolderOnDemand(const CWideString& parent);

    // Opening and closing (VPKPackage.cpp).
    int OpenInternal(IEosStream* stream, bool readOnly, int sectionLimit, int streamKind);
    int ReadSections(int sectionLimit);
    void CloseInternal();
    void ReleasePackageStream();
    // Gives a new entry its group number and index.
    void NumberEntry(CVPKEntry* entry);
    // Whether temporary data goes to files: true also while a work folder
    // made on demand is not made yet.
    bool HasWorkFolder() const { return !m_noWorkFolder; }
    // The work folder, made now if it is made on demand; empty when it
    // cannot be made.
    const CWideString& EnsureWorkFolder() const;
    int64_t PackageStreamSize();

    // The filter host.
    int MakeTempStream(IEosStream** out, CWideString* path) override;
    const CWideString& GetWorkFolder() const override { return EnsureWorkFolder(); }
    // File streams and deflate decorators of the package take their 64 KB
    // buffers from the package's cache: parts are opened one after another.
    void ShareBuffers(IEosStream* stream) const override;
    int GetFormatVersion() const override { return m_formatVersion; }
    CWideString GetSXCSchema() override;

    // Schema choice.
    int ResolveSchema();
    CWideString GetSchemaFileName() const;
    void ForgetSchema();

    // Folder tree (VPKPackage.cpp).
    CVPKNode* TreeRoot();
    int BuildFolderTree();
    int EnsurePath(const CWideString& path, IVPKNode** out);
    IVPKNode* LookupPath(const CWideString& path);
    int RemovePathNode(const CWideString& path);
    void ReleaseFolderTree();

    // Reading (VPKPackageRead.cpp).
    int Normalize(const CWideString& path, CWideString* out) const;
    CVPKIndexSection* SectionOf(const CVPKEntry* entry) const;
    int EnsureBlock(CVPKEntry* entry);
    int CollectReadEntries(const CVPKEntryList& list, int sectionLimit, VPKPartRequest* request, EntryList* out);
    int OpenPartData(const CWideString& name, int sectionLimit, VPKPartRequest* request, bool materialise,
                     bool privateCopy, VPKStreamRecord** out);
    // The part of a caller's path, opened as OpenPartData does.
    int OpenPathData(const CWideString& path, int sectionLimit, VPKPartRequest* request, bool materialise,
                     VPKStreamRecord** out);
    VPKStreamRecord* FindCachedRecord(const CWideString& name, int sectionLimit, VPKPartRequest* request,
                                      bool materialise);
    int OpenEntryData(CVPKEntry* entry, const VPKPartRequest* request, VPKStreamRecord* record);
    int DecodePieces(const EntryList& pieces, const VPKPartRequest* request, bool privateCopy, VPKStreamRecord* record);
    int NextSharedTemp(RecordList& temps, VPKStreamRecord** out);
    void ReleasePartCacheOf(const CWideString& name);
    void DropPartCache();
    void DropDirectCache();
    int VerifyEntry(CVPKEntry* entry);

    // Writing (VPKPackageWrite.cpp).
    // stored: the source is encoded already and these are its codes.
    int WriteWorker(const CWideString& path, IEosStream* source, const VPKFilterSpec* filters, int count, bool digest,
                    int mode, const ECSList* stored = nullptr);
    int WriteFromBuffer(const CWideString& path, const void* buffer, int64_t length, const VPKFilterSpec* filters,
                        int count, bool digest, int mode, const ECSList* stored = nullptr);
    int WriteFromFile(const CWideString& path, const CWideString& filePath, const VPKFilterSpec* filters, int count,
                      bool digest, int mode);
    int EnsureWriteSection(CVPKIndexSection** out);
    int EncodeData(IEosStream* source, const VPKFilterSpec* filters, int count, bool inMemory,
                   VPKStreamRecord* encoded);
    int StoreEncoded(CVPKIndexSection* section, CVPKEntry* entry, VPKStreamRecord* encoded);
    int RegisterEntry(CVPKEntryPtr entry, CVPKIndexSection* section, bool digest);
    void DiscardWriteTemps();
    int RemovePartInternal(const CWideString& name);
    int ExtractInternal(const CWideString& name, CWideString& target, int sectionLimit, VPKPartRequest* request);

    // Saving (VPKPackageSave.cpp).
    int SaveInternal(const CWideString* target, bool incremental, bool merge);
    int AddSchemaPart();
    int CollectSaveEntries(int mode, std::vector<CVPKEntryPtr>& out, int* nextGroup);
    int AppendSection(IEosStream* output, bool merge);
    int MergeSections(IEosStream* output);
    int FullRewrite(IEosStream* output);
    int LinkSection(IEosStream* output, size_t position, int64_t sectionOffset);
    int SettleUnsavedSection();
    int SaveInto(bool inPlace, const CWideString& targetPath, bool incremental, bool merge);
    // The steps of SaveInto: the output opened, the package written into
    // it, the package moved onto the written bytes, and its sections and
    // header taken from what was written.
    struct SaveOutput {
        IEosStream* stream = nullptr;
        CWideString path;
        bool replaceTarget = false; // a file beside the target, renamed over it
        bool copyBack = false;      // a temporary stream copied into the package's own
    };
    struct SavedSections {
        uint32_t count = 0;
        int64_t first = 0;
        bool appended = false;
    };
    int OpenSaveOutput(bool inPlace, bool incremental, const CWideString& targetPath, SaveOutput& out);
    int WriteSaveBody(IEosStream* output, bool inPlace, bool incremental, bool merge, SavedSections& saved);
    int StandOnSaveOutput(SaveOutput& out, bool inPlace, const CWideString& targetPath);
    void AdoptSavedSections(SavedSections& saved);
    // Reopens the package stream for reading and writing when it is open
    // for reading only (5066).
    int EnsureWritableStream();
    // The name index and the group numbers from the sections, as a reopened
    // package has them.
    void RebuildIndexFromSections();

    CRWLock m_lock;
    std::shared_ptr<CStreamBufferCache> m_buffers;
    IEosStream* m_stream = nullptr;
    CWideString m_path;
    int m_streamKind = VPKStreamKind::kNone;
    bool m_readOnly = true;
    std::atomic<bool> m_modified{false};
    std::unique_ptr<CVPKHeader> m_header;
    uint32_t m_sectionCount = 0;
    std::vector<std::unique_ptr<CVPKIndexSection>> m_sections;
    std::vector<std::unique_ptr<CVPKIndexSection>> m_retiredSections;
    CWideString m_currentFolder;
    std::unique_ptr<CVPKNode> m_rootFolder;
    std::atomic<CVPKNode*> m_publishedRoot{nullptr};
    std::mutex m_treeMutex; // building the tree from a lookup under the read lock
    CVPKNameIndex m_nameIndex;
    int m_offsetWidth = 4;
    int m_rawOffsetWidth = 4;
    int m_reservedByte = 0;
    uint8_t m_tableCoding = 0;
    CWideString m_resourceFolder;
    // Made at creation, or on demand under its mutex by a reader under the
    // read lock: read it through EnsureWorkFolder.
    mutable CWideString m_workFolder;
    bool m_workOnDemand = false;
    CWideString m_workParent;
    std::function<int(CWideString&)> m_workParentMaker;
    mutable std::mutex m_workFolderMutex;
    bool m_usesSXC = false;
    CWideString m_schemaPath;
    CWideString m_schemaFile;
    bool m_ownSchemaPart = false;
    bool m_extractingSchema = false; // the schema part is being extracted
    int m_formatVersion = 0;
    int m_profile = 0;
    bool m_noWorkFolder;
    bool m_noPartTree;
    std::map<CWideString, RecordList, CWideStringLess> m_streamCache;
    RecordList m_writeTemps; // newest first
    RecordList m_readTemps;  // newest first
    std::map<int, int> m_groupCounts;
    int m_currentGroup = -1;
    int m_nextGroupNumber = 100;
    // A save's results, taken over once every byte is in place.
    std::unique_ptr<CVPKIndexSection> m_pendingSection;
    bool m_pendingRewrite = false;
    CVPKHeader m_pendingHeader;
};
