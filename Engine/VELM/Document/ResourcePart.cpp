/*
 * Binds a resource part from its XML and answers lookups by ID. Register fills one table over all
 * kinds and one table per kind, which FindUnit and FindResource then read. The tables hold plain
 * pointers and delete nothing; the objects must live as long as they can be looked up.
 */
#include "Engine/VELM/Document/ResourcePart.h"

#include <algorithm>
#include <new>

#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"

CXEKResourcePart::CXEKResourcePart(CXEKNode* owner, const wchar_t* partName)
    : m_partName(partName != nullptr ? partName : L"")
{
    if (owner != nullptr)
        SetContext(owner->GetContext());
}

CXEKResourcePart::~CXEKResourcePart() { XEKDeleteOwnedList(cluster); }

int CXEKResourcePart::Load()
{
    if (m_partName.IsEmpty())
        return kEmptyPartName;
    CXEKDocContext* context = GetContext();
    const int result = XEKLoadPart(context, m_partName.GetString(), &CXEKSchemaSet::GetResSchema, this,
                                   {kLoadNoContext, kLoadNoSchema, kLoadParseFailed});
    // Without a context there is no log to write to, so the code alone reports the failure.
    if (result == EngineResult::kOk || context == nullptr)
        return result;
    IXEKDiagLog& log = context->GetDiagLog();
    if (log.IsEnabled())
        log.Add(kXEKDiagError, kInvalidResourceFile, nullptr, m_partName.GetString(), 0);
    return result;
}

int CXEKResourcePart::Register(CXEKIdObject* object)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    try {
        // The first object with an ID wins. If a font and then an image register ID 12,
        // FindUnit(12) gives the font, the image is in neither table, and the call still returns
        // kOk.
        if (!m_units.emplace(object->id, object).second) {
            XEKReportModelError(this, kDuplicateUnitID, nullptr, object->id, kXEKDiagError);
            return EngineResult::kOk;
        }
        // An object whose kind is 0 or out of range stays reachable through FindUnit only.
        const int kind = object->GetResourceKind();
        if (kind > 0 && kind < kXEKKindCount)
            m_kinds[kind].emplace(object->id, object);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

CXEKIdObject* CXEKResourcePart::FindUnit(int32_t id) const
{
    const auto found = m_units.find(id);
    return found != m_units.end() ? found->second : nullptr;
}

CXEKIdObject* CXEKResourcePart::FindResource(int kind, int32_t id) const
{
    // Keeps the kind within the table array, under the same limits as Register.
    if (kind <= 0 || kind >= kXEKKindCount)
        return nullptr;
    const auto found = m_kinds[kind].find(id);
    return found != m_kinds[kind].end() ? found->second : nullptr;
}

int CXEKResourcePartElement::AddModifiedResource(CXEKIdObject* resource)
{
    // Compares pointers, not IDs, by a linear search that keeps the order of first changes.
    if (std::find(m_modified.begin(), m_modified.end(), resource) != m_modified.end())
        return EngineResult::kOk;
    try {
        m_modified.push_back(resource);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}
