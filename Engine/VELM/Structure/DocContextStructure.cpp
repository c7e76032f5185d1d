// The document context's operations on the structure document and the
// password security. Both are parts of the model the context only holds; the
// binding below the model declares these members, and they are defined here,
// beside the types they reach into.
#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/VELM/Structure/SecurityPart.h"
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

CXEKPartKey CXEKDocContext::GetPartKey(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (m_securityPart != nullptr)
        m_securityPart->GetPartKey(segment, partPath, defaultSegment, &key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKey() const
{
    CXEKPartKey key;
    if (m_securityPart != nullptr)
        m_securityPart->GetBaseKey(&key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKSecurityPart* CXEKDocContext::GetSecurity() const
{
    // Also while the document is written into another package: its copy
    // keeps the security part, and its parts are enciphered there as here.
    if (m_securityPart == nullptr)
        return nullptr;
    CXEKSecurityPart* copy = m_securityPart->GetEditCopy();
    return copy != nullptr ? copy : m_securityPart;
}

CXEKPartKey CXEKDocContext::GetPartKeyIfActive(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (CXEKSecurityPart* security = GetSecurity())
        security->GetPartKey(segment, partPath, defaultSegment, &key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKeyIfActive() const
{
    CXEKPartKey key;
    if (CXEKSecurityPart* security = GetSecurity())
        security->GetBaseKey(&key.keyBytes, &key.keyLength, &key.method);
    return key;
}
