// A Res part of a book: the clusters of resources it holds, in document
// order, and the ID tables through which pages and other resources find
// them. A document and each page may have resource parts of their own.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKResourcePart;
class CXEKResourceClusterElement;
class CXMLWriter;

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
    bool IsEmpty() const { return items == nullptr || items->empty(); }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    // The resource kind of the first item; 0 when empty or not an ID object.
    int GetFirstItemKind() const;
    // The first item with the ID takes the value; nothing when none has it.
    void SetItemValue(int32_t id, int32_t value);

    std::vector<CXEKNode*>* items = nullptr;

private:
    CXEKResourcePart* m_res = nullptr;
    int m_kind = 0;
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
    int AddItem(CXEKIdObject* item);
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

// The companion of a resource part: its part state and the resources
// changed since the part was last written.
class CXEKResourcePartElement final : public CXEKPartElement {
public:
    using CXEKPartElement::CXEKPartElement;

    // Each resource once; 8 without memory.
    int AddModifiedResource(CXEKIdObject* resource);
    const std::vector<CXEKIdObject*>& GetModifiedResources() const { return m_modified; }
    void ClearModified() override
    {
        CXEKPartElement::ClearModified();
        m_modified.clear();
    }

private:
    std::vector<CXEKIdObject*> m_modified;
};

class CXEKResourcePart final : public CXEKNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourcePart;
    static constexpr int kLoadNoContext = EngineResult::Location(kFile, 140);
    static constexpr int kLoadNoSchema = EngineResult::Location(kFile, 141);
    static constexpr int kLoadParseFailed = EngineResult::Location(kFile, 142);
    static constexpr int kEmptyPartName = EngineResult::Location(kFile, 143);
    // The log entry of a part that could not be bound.
    static constexpr int kInvalidResourceFile = 1170;
    static constexpr int kDuplicateUnitID = 1171;

    // The part in the owner's document context (none without an owner).
    CXEKResourcePart(CXEKNode* owner, const wchar_t* partName);
    ~CXEKResourcePart() override;
    int GetTypeCode() const override { return 33; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKResourcePartElement* EnsureElement() { return EnsureCompanion<CXEKResourcePartElement>(); }

    // Binds the part: 0, or a status code; a failed part also leaves 1170
    // in the log. Resources bound before a failure stay.
    int Load();

    // Registers the object's ID: 0 (a duplicate is logged with 1171 and
    // left out of both tables); 5 for a null object.
    int Register(CXEKIdObject* object);
    // The unit with the ID, of any kind or of the one kind; null when none.
    CXEKIdObject* FindUnit(int32_t id) const;
    CXEKIdObject* FindResource(int kind, int32_t id) const;

    const CWideString& GetPartName() const { return m_partName; }
    int GetClusterCount() const { return cluster != nullptr ? static_cast<int>(cluster->size()) : 0; }

    // Bound from the part.
    CWideString baseLoc;
    // Security segments of the part and of the resource set it belongs to;
    // the resources read from it take them.
    int32_t setSegment = 0;
    int32_t partSegment = 0;
    std::vector<CXEKResourceCluster*>* cluster = nullptr;

private:
    CWideString m_partName;
    std::map<int32_t, CXEKIdObject*> m_units;
    std::map<int32_t, CXEKIdObject*> m_kinds[kXEKKindCount];
};
