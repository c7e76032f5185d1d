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

// One cluster element of a Res part (ColorSpaces, Fonts, Texts, ...): its
// resources, owned, in document order whatever their kind.
class CXEKResourceCluster final : public CXEKNode {
public:
    ~CXEKResourceCluster() override;
    int GetTypeCode() const override { return 7; }
    // Start hook: records the part, then takes it as parent.
    int AttachToRes(CXEKResourcePart* res);
    CXEKResourcePart* GetResourcePart() const { return m_res; }
    bool IsEmpty() const { return items == nullptr || items->empty(); }

    std::vector<CXEKNode*>* items = nullptr;

private:
    CXEKResourcePart* m_res = nullptr;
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
    std::vector<CXEKResourceCluster*>* cluster = nullptr;

private:
    CWideString m_partName;
    std::map<int32_t, CXEKIdObject*> m_units;
    std::map<int32_t, CXEKIdObject*> m_kinds[kXEKKindCount];
};
