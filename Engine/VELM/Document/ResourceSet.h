// The resources of one document or page: its resource parts in order, the
// first link of the page's lookup chain (a page's set falls back to the
// document's).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/ResourcePart.h"

class CXEKResourceSet;

// A font of a resource set as the reading kit lists it.
struct XEKFontInfo {
    int32_t id = 0;
    CWideString fontName;
    CWideString familyName;
    int32_t italic = 0;
    int32_t weight = 0;
    // The font carries its own program.
    bool embedded = false;
};

// The companion of a resource set: new parts, and the resources added
// through the set, which go to its last part.
class CXEKResourceSetElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourceSet;
    static constexpr int kNewPartNoFolder = EngineResult::Location(kFile, 10);
    static constexpr int kNewPartNoNamer = EngineResult::Location(kFile, 11);
    static constexpr int kNewPartName = EngineResult::Location(kFile, 12);
    static constexpr int kAddResourceFailed = EngineResult::Location(kFile, 20);
    static constexpr int kWritePartFailed = EngineResult::Location(kFile, 30);

    using CXEKElement::CXEKElement;

    // Every part's companion joins the context first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    // 5 for null; the set's first part is made when it has none.
    int AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart);
    // The parts in order until one removes it, then the parent container:
    // 1 when removed.
    int RemoveResourceEx(int kind, int32_t id, int keepFiles, int release);
    // A new part named in the set's folder, inserted at index (appended
    // past the end).
    int NewPart(int index, CXEKResourcePart** out);
    int AppendPart(CXEKResourcePart** out);
    // 5 when no part has the index.
    int RemovePart(int index);
    // Every part's WritePart in order; the first failure ends it.
    int WriteParts(int32_t format, int32_t version);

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
    // 0 the set, 142 and 143 the companion; others null.
    void* QueryInterface(int interfaceId);

    // One part per name, each loaded in turn; a part that fails to load
    // stays with what it read (the failure is in the log). 5 for null, 8
    // when a part cannot be made.
    int LoadParts(const std::vector<CWideString>* paths);

    CXEKIdObject* FindResource(int32_t id, int kind) const override;
    CXEKIdObject* FindFunctionByName(const wchar_t* name) const override;
    CXEKResourcePart* FindContainerOf(int32_t id, int kind) override;
    void CollectFilePaths(std::vector<CWideString>& paths) const override;
    void CollectPartPaths(std::vector<CWideString>& paths) const;
    int GetResourceCount() const override;
    CXEKIdObject* GetResourceAt(int index) const override;

    // The fonts of every part in order, in a new array (null when there are
    // none): 0, or 8.
    int GetFontInfoList(XEKFontInfo** list, int* count) const;
    static void FreeFontInfoList(XEKFontInfo* list, int count);

    int GetPartCount() const { return static_cast<int>(parts.size()); }
    CXEKResourcePart* GetPartAt(int index) const;

    CWideString folder;
    std::vector<CXEKResourcePart*> parts;
    bool ownsParts = true;
};
