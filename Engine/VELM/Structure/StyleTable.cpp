#include "Engine/VELM/Structure/StyleTable.h"

#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

using EngineResult::Location;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kLoadNoContext = Location(kFile, 20);
constexpr int kLoadNoSchema = Location(kFile, 21);
constexpr int kLoadParseFailed = Location(kFile, 22);
constexpr int kEmptyPartName = 1191;

} // namespace

CXEKStyleTable::CXEKStyleTable(CXEKNode* owner, const wchar_t* partName)
    : m_partName(partName != nullptr ? partName : L"")
{
    if (owner != nullptr)
        SetContext(owner->GetContext());
}

CXEKStyleTable::~CXEKStyleTable() { XEKDeleteOwnedList(pieceStyle); }

int CXEKStyleTable::Load()
{
    if (m_partName.IsEmpty())
        return kEmptyPartName;
    const int result = XEKLoadPart(GetContext(), m_partName.GetString(), &CXEKSchemaSet::GetStyleTableSchema, this,
                                   {kLoadNoContext, kLoadNoSchema, kLoadParseFailed});
    // Styles bound before a failure stay, so they stay findable too.
    const int sorted = SortStyles();
    return result != EngineResult::kOk ? result : sorted;
}

CXEKPieceStyle* CXEKStyleTable::GetStyleAt(int index) const
{
    if (index < 0 || index >= GetStyleCount())
        return nullptr;
    return (*pieceStyle)[static_cast<size_t>(index)];
}

CXEKPieceStyle* CXEKStyleTable::FindStyle(int32_t id) const
{
    if (id == 0)
        return nullptr;
    const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), id,
                                        [](const CXEKPieceStyle* style, int32_t key) { return style->id < key; });
    return found != m_sorted.end() && (*found)->id == id ? *found : nullptr;
}

int CXEKStyleTable::SortStyles()
{
    m_sorted.clear();
    try {
        if (pieceStyle != nullptr)
            m_sorted.assign(pieceStyle->begin(), pieceStyle->end());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const CXEKPieceStyle* a, const CXEKPieceStyle* b) { return a->id < b->id; });
    return EngineResult::kOk;
}
