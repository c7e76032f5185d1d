// The resources of one document or page: its resource parts in order, the
// first link of the page's lookup chain (a page's set falls back to the
// document's).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

class CXEKResourceSet;

// One font of a document's or page's font list.
struct XEKFontListEntry {
    // new[] strings; filePath is null for an embedded font or one the font
    // service cannot place.
    wchar_t* name = nullptr;
    wchar_t* filePath = nullptr;
    uint8_t embedded = 0;
    int32_t flags = 0;
};

// Frees each entry's strings and the array; nothing for null or count 0.
void FreeFontInfoList(XEKFontListEntry* entries, int count);

// The companion of a resource set: new parts, and the resources added
// through the set, which go to its last part.
class CXEKResourceSetElement final : public CXEKElement, public CXEKResourceFactoryElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourceSet;
    static constexpr int kNewPartNoFolder = EngineResult::Location(kFile, 10);
    static constexpr int kNewPartNoNamer = EngineResult::Location(kFile, 11);
    static constexpr int kNewPartName = EngineResult::Location(kFile, 12);
    static constexpr int kAddResourceFailed = EngineResult::Location(kFile, 20);
    static constexpr int kWritePartFailed = EngineResult::Location(kFile, 30);
    static constexpr int kMoveNoNamer = EngineResult::Location(kFile, 40);
    static constexpr int kMovePartName = EngineResult::Location(kFile, 41);
    static constexpr int kMoveFolderName = EngineResult::Location(kFile, 42);

    using CXEKElement::CXEKElement;

    // Every part's companion joins the context first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    // 5 for null; the set's first part is made when it has none.
    int AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart) override;
    // The parts in order until one removes it, then the parent container:
    // 1 when removed.
    int RemoveResourceEx(int kind, int32_t id, int keepFiles, int release) override;
    // A new part named in the set's folder, inserted at index (appended
    // past the end).
    int NewPart(int index, CXEKResourcePart** out);
    int AppendPart(CXEKResourcePart** out);
    // 5 when no part has the index.
    int RemovePart(int index);
    // Every part's WritePart in order; the first failure ends it.
    int WriteParts(int32_t format, int32_t version);
    // Takes over every part of the source (a page or document copied into
    // the target's package): each is renamed in this set's folder with a
    // resource folder of its own, joins the target context so that its
    // resources copy their files there, and is written under the segment.
    // The source then only forgets its parts. 5 for a null source. Form
    // controls among the resources take the form names of forms, when given.
    int MovePartsFrom(CXEKResourceSet* source, CXEKDocContext* target, int32_t segment,
                      const XEKFormRename* forms = nullptr);

protected:
    CXEKDocContext* GetFactoryContext() const override { return m_owner->GetContext(); }

private:
    CXEKResourceSet& Owner() const;
};

class CXEKResourceSet final : public CXEKResourceContainer {
public:
    // An empty set that owns its parts; folder names new parts.
    CXEKResourceSet(CXEKNode* owner, const wchar_t* folder, CXEKResourceContainer* parent);
    ~CXEKResourceSet() override;
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKResourceSetElement* EnsureElement() { return EnsureCompanion<CXEKResourceSetElement>(); }
    // 0 the set, 142 the companion as its factory, 143 the companion; others
    // null.
    void* QueryInterface(int interfaceId);

    // One part per name, each loaded in turn; a part that fails to load
    // stays with what it read (the failure is in the log). 5 for null, 8
    // when a part cannot be made. A part whose name has a text among texts
    // is read from that text.
    int LoadParts(const std::vector<CWideString>* paths, const XEKPartTexts* texts = nullptr);

    CXEKIdObject* FindResource(int32_t id, int kind) const override;
    CXEKIdObject* FindFunctionByName(const wchar_t* name) const override;
    CXEKResourcePart* FindContainerOf(int32_t id, int kind) override;
    void CollectFilePaths(std::vector<CWideString>& paths) const override;
    void CollectPartPaths(std::vector<CWideString>& paths) const;
    int GetResourceCount() const override;
    CXEKIdObject* GetResourceAt(int index) const override;
    // The fonts of every part in part order, each with the file of the
    // system font that stands in for it when it has no program of its own:
    // 0 with count 0 and null for a set without fonts, 8 without memory.
    // Free the entries with FreeFontInfoList.
    int GetFontInfoList(XEKFontListEntry** entries, int* count) const;

    // With the document's password security active, each part that no
    // segment lists is written under the segment; otherwise nothing.
    void SetSegment(int32_t value);


    int GetPartCount() const { return static_cast<int>(parts.size()); }
    CXEKResourcePart* GetPartAt(int index) const;

    CWideString folder;
    std::vector<CXEKResourcePart*> parts;
    bool ownsParts = true;
};
