// The style table of a book's structure document: the piece styles of its
// StyleTable part, owned, in document order, and found by ID for the story.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/PieceStyle.h"

class CXEKStyleTable final : public CXEKNode {
public:
    // The table of the part, in the owner's document context (none without
    // an owner).
    CXEKStyleTable(CXEKNode* owner, const wchar_t* partName);
    ~CXEKStyleTable() override;
    int GetTypeCode() const override { return 53; }

    // Binds the part: 0; 1191 for an empty part name; 8 without memory; a
    // location code when there is no context or schema or the part cannot
    // be read.
    int Load();

    const CWideString& GetPartName() const { return m_partName; }
    int GetStyleCount() const { return pieceStyle != nullptr ? static_cast<int>(pieceStyle->size()) : 0; }
    CXEKPieceStyle* GetStyleAt(int index) const;
    // The style with the ID, or null (always for ID 0).
    CXEKPieceStyle* FindStyle(int32_t id) const;

    // Bound from the part; null until the first style arrives.
    std::vector<CXEKPieceStyle*>* pieceStyle = nullptr;

private:
    int SortStyles();

    CWideString m_partName;
    // The same styles by ascending ID, for FindStyle.
    std::vector<CXEKPieceStyle*> m_sorted;
};
