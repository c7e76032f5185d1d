/*
 * Gives an ID object its new number when it joins a context, writes that number as an attribute
 * and passes word of a change to the resource part holding the object. The ID lives in the owner,
 * so a number mapped by SetContext is the one a later WriteContent puts out. A temporary ID is
 * turned into a final one only for writing: WriteId leaves the owner's value as it was.
 */
#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;

namespace {

constexpr int kIdObjectElementFile = EngineResult::LocationFile::kXEKResourceWrite;
constexpr int kWriteTemporaryIdFailed = Location(kIdObjectElementFile, 82);
constexpr int kWriteIdFailed = Location(kIdObjectElementFile, 85);

// Resource parts and their clusters are told apart by type code, so a
// change report costs no cast through the hierarchy.
constexpr int kClusterType = 7;
constexpr int kIdObjectElementResourcePartType = 33;

} // namespace

void CXEKIdObjectElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    // The ID is mapped before the base call, so the object already has its new number when it
    // joins the context and is marked modified.
    if (context != nullptr)
        if (CXEKIDMap* map = context->GetIDMap())
            Owner().id = map->Add(Owner().id);
    CXEKElement::SetContext(context, copy);
}

void CXEKIdObjectElement::OnChildModified()
{
    CXEKNode* cluster = m_owner->GetParent();
    if (cluster == nullptr || cluster->GetTypeCode() != kClusterType)
        return;
    // The type code checked here is what makes the static cast to a resource part below valid.
    CXEKNode* part = cluster->GetParent();
    if (part == nullptr || part->GetTypeCode() != kIdObjectElementResourcePartType)
        return;
    if (CXEKResourcePartElement* element = static_cast<CXEKResourcePart*>(part)->EnsureElement())
        element->AddModifiedResource(&Owner());
}

void* CXEKIdObjectElement::QueryInterface(int interfaceId)
{
    if (m_owner == nullptr)
        return nullptr;
    if (interfaceId == kXEKResourceInterfaceId)
        return static_cast<void*>(&Owner());
    return Owner().QueryInterface(interfaceId);
}

int CXEKIdObjectElement::WriteContent(CXMLWriter* writer, int32_t, int32_t) { return WriteId(writer); }

int CXEKIdObjectElement::WriteId(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Held in 64 bits so that the sum can pass INT32_MAX without overflow. With a largest unit ID
    // of 120, the temporary ID -3 is written as 120 - (-3) = 123; without a context it is written
    // as 3.
    const int64_t id = Owner().id;
    int64_t written = id;
    int failure = kWriteIdFailed;
    if (id < 0) {
        const CXEKDocContext* context = m_owner->GetContext();
        written = (context != nullptr ? context->GetMaxUnitID() : 0) - id;
        failure = kWriteTemporaryIdFailed;
    }
    // Tested before the attribute is started, so an ID that does not fit leaves nothing half
    // written.
    if (written > INT32_MAX)
        return failure;
    if (writer->StartAttribute(L"ID") != EngineResult::kOk ||
        writer->WriteLong(static_cast<int32_t>(written)) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return failure;
    return EngineResult::kOk;
}

int CXEKIdObjectElement::ApplyEdit2(int32_t, int32_t) { return EngineResult::kOk; }

int CXEKIdObjectElement::ApplyEdit4(int32_t, int32_t, int32_t, int32_t) { return EngineResult::kOk; }
