// A Res part of a book: the clusters of resources it holds, in document
// order, and the ID tables through which pages and other resources find
// them. A document and each page may have resource parts of their own.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/Resources/ResourceFactory.h"
#include "Engine/VELM/PageContent/Resources/ResourceIdIndex.h"

class CXEKResourcePart;
class CXEKResourceClusterElement;
struct XEKFontRequest;
class CXEKFontSubsetter;
class CXMLWriter;
class IEosStream;

// Slots of the per-kind maps of a resource part: kinds 1 to 26.
constexpr int kXEKKindSlots = 27;
// Cluster kinds in the order a Res part writes them.
constexpr int kXEKClusterWriteOrder[] = {7, 8, 9, 10, 12, 11, 18, 17, 14, 20, 13, 15, 16, 25, 24, 19, 26};

// One cluster element of a Res part (ColorSpaces, Fonts, Texts, ...): its
// resources, owned, in document order whatever their kind. The cluster's
// kind is the resource kind of the group; the groups that hold two kinds
// (fonts and font files, images and image files, audio and video) carry the
// first of them.
class CXEKResourceCluster final : public CXEKNode {
public:
    ~CXEKResourceCluster() override;
    int GetTypeCode() const override { return 7; }
    CXEKElement* GetElement() override;
    CXEKResourceClusterElement* EnsureElement();
    // Start hook: records the part, then takes it as parent.
    int AttachToRes(CXEKResourcePart* res);
    // The start hook of a cluster element of the given kind.
    template <int Kind>
    int AttachToResAs(CXEKResourcePart* res)
    {
        m_kind = Kind;
        return AttachToRes(res);
    }
    CXEKResourcePart* GetResourcePart() const { return m_res; }
    // A dying part lets go of its clusters first: their items then take
    // nothing out of the part's tables.
    void DetachFromRes() { m_res = nullptr; }
    bool IsEmpty() const { return items == nullptr || items->empty(); }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    // The resource kind of the first item; 0 when empty or not an ID object.
    int GetFirstItemKind() const;
    // Whoever deletes an item says so: a new item could take its address.
    void ForgetFirstItem() const { m_firstItem = nullptr; }
    // The first item with the ID takes the value; nothing when none has it.
    void SetItemValue(int32_t id, int32_t value);
    // The kind a group holding resources of the kind carries: the first of
    // a two-kind group's kinds, else the kind itself.
    static int GroupKindOf(int kind);

    std::vector<CXEKNode*>* items = nullptr;

private:
    CXEKResourcePart* m_res = nullptr;
    int m_kind = 0;
    // The first item and its kind as last asked: resources added one by one
    // ask for it every time.
    mutable const CXEKNode* m_firstItem = nullptr;
    mutable int m_firstItemKind = 0;
};

// Writes a cluster as one element with a child element per resource, named
// by the cluster's kind and each item's kind, and edits its list.
class CXEKResourceClusterElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // The items' companions join the context first, then the cluster.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    // Nothing (0) for a group that the version or profile does not know;
    // 20200337 for a kind that is not a resource group.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);
    // Appends the object and marks the cluster changed: 5 for null, 8
    // without memory (the object then stays the caller's).
    // Appended, or put before every other item with atFront.
    int AddItem(CXEKIdObject* item, bool atFront = false);
    // Takes out the first item with the ID, deleted when release is set:
    // true when one was found.
    bool RemoveItem(int32_t id, bool release);
    // Font files before fonts, image files before images, each kind keeping
    // its order; other groups keep theirs. Marks the cluster changed.
    void SortItems();
    // An edit passed to the companion of every item, in order, when the
    // first item takes such edits (0 otherwise): 8 for an item without a
    // companion, the first failing edit's code.
    int ApplyToItems2(int32_t a, int32_t b);
    int ApplyToItems4(int32_t a, int32_t b, int32_t c, int32_t d);
    // For a media group holding videos: a new group of the same kind and
    // parent, into which every image named by a video's poster is moved out
    // of the image groups given. Null when nothing moved or the group holds
    // no video; the caller owns the group.
    CXEKResourceCluster* ExtractVideoImages(const std::vector<CXEKResourceCluster*>& imageGroups);

private:
    CXEKResourceCluster& Owner() const { return *static_cast<CXEKResourceCluster*>(m_owner); }
    int WriteItem(CXMLWriter* writer, CXEKNode* item, const wchar_t* name, int32_t profile, int32_t version);
    template <typename Edit>
    int ApplyToItems(Edit edit, int failed);
};

// Where one file of a container's resources lies in the package: the
// offset of its block and its stored length.
struct XEKPartInfoEntry {
    int64_t offset = 0;
    int64_t length = 0;
};

// The common base of a resource part and a resource set: the link of the
// lookup chain (a part's set, a page's set then the document's) and the
// security segments its parts are read and written under.
class CXEKResourceContainer : public CXEKNode {
public:
    int GetTypeCode() const override { return 33; }

    // One container only, no chain: kind 0 any kind, a kind above 26
    // nothing.
    virtual CXEKIdObject* FindResource(int32_t id, int kind) const = 0;
    // The function (kind 12) whose name equals name, letter case ignored.
    virtual CXEKIdObject* FindFunctionByName(const wchar_t* name) const = 0;
    // The part that holds the resource, along the chain; null when none.
    virtual CXEKResourcePart* FindContainerOf(int32_t id, int kind) = 0;
    // Appends the part names of the resources' files, then the parts'
    // own names.
    virtual void CollectFilePaths(std::vector<CWideString>& paths) const = 0;
    virtual int GetResourceCount() const = 0;
    virtual CXEKIdObject* GetResourceAt(int index) const = 0;

    // One entry per file of the container (its resources' files, then its
    // parts) that the source package can place, in a new[] array freed with
    // FreePartInfoList. The container's location code when it names no
    // file or there is no package, 8 without memory.
    int GetPartInfoList(XEKPartInfoEntry** out, int* count) const;
    static void FreePartInfoList(XEKPartInfoEntry* entries) { delete[] entries; }

    bool ContainsResource(const CXEKIdObject* resource) const;
    bool ContainsId(int32_t id) const;
    bool ContainsFont(const CXEKIdObject* font) const;

    // The segment the container's parts are read under when the segment
    // table does not list them, and the container's own.
    int32_t readSegment = 0;
    int32_t segment = 0;
    CXEKResourceContainer* parentContainer = nullptr;
    // The page that owns the set (null for a document's); a part takes its
    // set's.
    CXEKNode* page = nullptr;
};

// The resource with the ID and kind (0: any) in the container or, failing
// that, up its chain of parent containers; null when none.
CXEKIdObject* FindResourceInChain(const CXEKResourceContainer* container, int32_t id, int kind);
// The function whose name equals name (letter case ignored) along the chain;
// a null or empty name finds nothing.
CXEKIdObject* FindFunctionInChain(const CXEKResourceContainer* container, const wchar_t* name);
CXEKIdObject* FindFontFileInChain(const CXEKResourceContainer* container, int32_t id);
// Appends the part names of the files a resource keeps in the package.
void XEKAppendResourceFilePaths(const CXEKIdObject* resource, std::vector<CWideString>& paths);

// The companion of a resource part: its part state and the resources
// added or changed since the part was last written, and the writers of the
// part and of the file parts its resources name.
class CXEKResourcePartElement final : public CXEKPartElement, public CXEKResourceFactoryElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourcePartWrite;
    static constexpr int kAddKindTooLarge = EngineResult::Location(kFile, 10);
    static constexpr int kAddItemFailed = EngineResult::Location(kFile, 11);
    static constexpr int kWriteNoWriter = EngineResult::Location(kFile, 20);
    static constexpr int kWriteDeclaration = EngineResult::Location(kFile, 21);
    static constexpr int kWriteResStart = EngineResult::Location(kFile, 22);
    static constexpr int kWriteBaseLoc = EngineResult::Location(kFile, 23);
    static constexpr int kWriteCluster = EngineResult::Location(kFile, 24);
    static constexpr int kWriteResEnd = EngineResult::Location(kFile, 25);
    static constexpr int kWriteClose = EngineResult::Location(kFile, 26);
    static constexpr int kPartNoPackage = EngineResult::Location(kFile, 30);
    static constexpr int kPartNoStream = EngineResult::Location(kFile, 31);
    static constexpr int kPartStore = EngineResult::Location(kFile, 32);
    static constexpr int kFileUnreadable = EngineResult::Location(kFile, 33);
    static constexpr int kFileStore = EngineResult::Location(kFile, 34);
    static constexpr int kAddedPlaceholder = EngineResult::Location(kFile, 35);
    static constexpr int kAddedFontProgram = EngineResult::Location(kFile, 36);
    static constexpr int kAddedFile = EngineResult::Location(kFile, 37);

    using CXEKPartElement::CXEKPartElement;

    // Every cluster's companion joins the context first, with the copy
    // record, so that the resources carry their files along.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    // Each resource once; 8 without memory.
    int AddModifiedResource(CXEKIdObject* resource);
    const std::vector<CXEKIdObject*>& GetModifiedResources() const { return m_modified; }
    void ClearModified() override
    {
        CXEKPartElement::ClearModified();
        m_modified.clear();
    }

    // Puts the resource into the cluster of its kind (made when missing)
    // and indexes it; an ID already present keeps its first entry. A
    // resource not read from the part (loading 0) joins the changed ones.
    // 8 for null, a location code for a kind above 26. outPart (when given)
    // receives the part.
    int AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart) override;
    // Takes the resource with the ID out of the clusters of the kind (its
    // files named for deletion unless keepFiles): 1 when removed, else 0.
    int RemoveResourceEx(int kind, int32_t id, int keepFiles, int release) override;
    // Hands the part's fonts that are to be embedded, and then its text
    // units, to a save's font subsetter.
    void CollectFontUsage(CXEKFontSubsetter* subsetter);
    // The "Res" XML of the part into the stream.
    int WriteRes(IEosStream* stream, int32_t profile, int32_t version);
    // Writes the part into the context's target package when it changed
    // (or every part must be written), with the file parts of its
    // resources when every part is written. A file part that cannot be read
    // fails the write: a save-as never silently drops a resource's file.
    int WritePart(int32_t format, int32_t version);
    const std::vector<CWideString>& GetPartsToDelete() const { return m_partsToDelete; }
    // A copy of the part read back from its text names the files of the
    // resources added since the last write, which the package does not hold
    // yet: each resource of the copy with the ID and kind of such a one
    // takes the file's content and joins the copy's added resources, so
    // that the copy's own write stores it whatever becomes of this part.
    // 0, or 8 without memory.
    int HandAddedFilesTo(CXEKResourcePart& copy) const;
    // The Goto operations of every graphic unit of the part, in document
    // order: those at or after the first page move by the offset with their
    // coordinates scaled by the factor, or those into [first, last) go. 0,
    // 8 for a unit without a companion, else the first failing unit's code.
    int ShiftGotos(int32_t first, int32_t offset, double factor);
    int RemoveGotosInRange(int32_t first, int32_t last);

protected:
    CXEKDocContext* GetFactoryContext() const override { return m_owner->GetContext(); }

private:
    CXEKResourcePart& Owner() const;
    void SortClusters();
    int CopyFileParts();
    // A part of the source copied into the save's target as it is stored,
    // read under the read segment's key and written under the target
    // segment's; kFailed when it has to be written the ordinary way.
    int CopyPartAsStored(const CWideString& name, int32_t readSegment, int32_t targetSegment);
    template <typename Edit>
    int ForEachUnitElement(Edit edit);
    // The files of the resources added since the last write.
    int WriteAddedFiles();

    std::vector<CXEKIdObject*> m_modified;
    std::vector<CWideString> m_partsToDelete;
};

class CXEKResourcePart final : public CXEKResourceContainer {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourcePart;
    static constexpr int kLoadNoContext = EngineResult::Location(kFile, 140);
    static constexpr int kLoadNoSchema = EngineResult::Location(kFile, 141);
    static constexpr int kLoadParseFailed = EngineResult::Location(kFile, 142);
    static constexpr int kEmptyPartName = EngineResult::Location(kFile, 143);
    static constexpr int kNoPartInfo = EngineResult::Location(kFile, 144);
    // The log entry of a part that could not be bound.
    static constexpr int kInvalidResourceFile = 1170;
    static constexpr int kDuplicateUnitID = 1171;

    // The part in the owner's document context (none without an owner);
    // the parent container is the next link of the lookup chain.
    CXEKResourcePart(CXEKNode* owner, const wchar_t* partName, CXEKResourceContainer* parent = nullptr);
    ~CXEKResourcePart() override;
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKResourcePartElement* EnsureElement() { return EnsureCompanion<CXEKResourcePartElement>(); }
    // 0 the part, 142 the companion as its factory; others null.
    void* QueryInterface(int interfaceId);

    // Binds the part: 0, or a status code; a failed part also leaves 1170
    // in the log. Resources bound before a failure stay. The folder is
    // resolved after a successful load. The part's Functions then compile,
    // unless the caller compiles them once more parts are read. With text
    // given the part is read from that XML text instead of the package.
    int Load(bool compileFunctions = true, IEosStream* text = nullptr);
    // Compiles every Function of the part against the lookup chain as it
    // stands; failures are logged and stay in each Function's status.
    void CompileFunctions();

    // Registers the object's ID: 0 (a duplicate is logged with 1171 and
    // left out of both tables); 5 for a null object.
    int Register(CXEKIdObject* object);
    // Takes the object out of the ID tables: a cluster that goes (a part
    // whose reading broke off drops the cluster it was in) must not leave
    // its resources to be found.
    void Forget(const CXEKIdObject* object);

    CXEKIdObject* FindResource(int32_t id, int kind) const override;
    CXEKIdObject* FindFunctionByName(const wchar_t* name) const override;
    CXEKIdObject* FindFontFile(int32_t id) const { return FindResource(id, kXEKKindFontFile); }
    CXEKResourcePart* FindContainerOf(int32_t id, int kind) override;
    void CollectFilePaths(std::vector<CWideString>& paths) const override;
    int GetResourceCount() const override;
    CXEKIdObject* GetResourceAt(int index) const override;
    // Hands the segment to the part's font files and to the own resources
    // of its composite units; the part is written under it.
    void SetSegment(int32_t value);
    // One description per font of the part, in ID order, in a new[] array
    // the caller frees (null when the part has no fonts); the count. The
    // names point into the fonts.
    int GetFontDescriptions(XEKFontRequest** out) const;

    // The map of a kind: 0 all kinds, 1 to 26 the kind's (null when never
    // made); null above 26.
    const CXEKResourceIdIndex* GetResourceMap(int kind) const;
    CXEKResourceIdIndex* GetOrCreateResourceMap(int kind);

    // The folder the relative file names of the part's resources are
    // resolved against: the part's own folder joined with "BaseLoc", ending
    // in '/', resolved once.
    const CWideString& GetPartFolder();
    void SetPartPath(const wchar_t* path) { m_partName = path != nullptr ? path : L""; }
    void SetFolder(const wchar_t* value) { folder = value != nullptr ? value : L""; }
    bool IsFolderResolved() const { return m_folderResolved; }

    const CWideString& GetPartName() const { return m_partName; }
    int GetClusterCount() const { return cluster != nullptr ? static_cast<int>(cluster->size()) : 0; }

    // "BaseLoc" as bound, the resolved folder once GetPartFolder ran.
    CWideString folder;
    // The segment the part and its files are written under.
    int32_t targetSegment = 0;
    std::vector<CXEKResourceCluster*>* cluster = nullptr;

private:
    friend class CXEKResourcePartElement;

    CWideString m_partName;
    bool m_folderResolved = false;
    CXEKResourceIdIndex m_units;
    CXEKResourceIdIndex* m_kinds[kXEKKindSlots] = {};
};
