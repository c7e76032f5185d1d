// The document context's operations on the password security: part keys
// and the segment questions of page content. The Security part is a part of
// the model the context only holds; the binding below the model declares
// these members, and they are defined here, beside the type they reach into.
#include "Engine/VELM/Binding/DocContext.h"

#include <cwchar>

#include "Engine/VELM/Security/AlgorithmNames.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/SecuritySegment.h"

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

int CXEKDocContext::IsComponentEncrypted(int32_t segment, int unitKind) const
{
    return m_securityPart != nullptr ? m_securityPart->IsComponentEncrypted(segment, unitKind) : 1;
}

bool CXEKDocContext::SegmentListsComponent(int32_t segment, const wchar_t* unitName) const
{
    XEKSegmentInfo* info = nullptr;
    if (m_securityPart == nullptr || m_securityPart->GetSegmentInfo(segment, &info) != EngineResult::kOk ||
        info == nullptr)
        return true;
    bool answer = info->componentCount == 0;
    for (int i = 0; i < info->componentCount && !answer; ++i) {
        const wchar_t* component = info->components[i] != nullptr ? info->components[i]->GetString() : L"";
        if (IsPageObjectKind(component) == 0) {
            answer = true;
            break;
        }
        if (unitName == nullptr)
            continue;
        const bool media = std::wcscmp(component, L"Media") == 0 &&
                           (std::wcscmp(unitName, L"Video") == 0 || std::wcscmp(unitName, L"Audio") == 0);
        answer = media || std::wcscmp(component, unitName) == 0;
    }
    m_securityPart->ReleaseSegmentInfo(segment, info);
    return answer;
}

bool CXEKDocContext::FindSegmentOfEncryptedPart(const CWideString& partName, int32_t* segment) const
{
    const CXEKSecurityPart* security = GetSecurity();
    if (security == nullptr || !security->IsEncrypted())
        return false;
    *segment = security->FindSegmentOfPartName(partName);
    return true;
}
