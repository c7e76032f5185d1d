// The document context's operations on the structure document, a part of
// the model the context only holds; the binding below the model declares
// these members, and they are defined here, beside the type they reach into.
#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/VELM/Structure/StructureDoc.h"

void CXEKDocContext::NotifyStructureChanged()
{
    if (m_structureDoc == nullptr)
        return;
    CXEKStructureDocElement* element = m_structureDoc->EnsureElement();
    if (element != nullptr)
        element->Reload();
}

void CXEKDocContext::UnloadStructureContent(int mode)
{
    if (m_structureDoc != nullptr)
        m_structureDoc->UnloadContent(mode);
}
