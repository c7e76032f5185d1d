// The document context's operations on the password security: part keys
// and the segment questions of page content, asked of the security part
// through its host interface.
#include "Engine/VELM/Binding/DocContext.h"

CXEKPartKey CXEKDocContext::GetPartKey(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (m_securityHost != nullptr)
        m_securityHost->GetPartKeyRecord(segment, partPath, defaultSegment, &key);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKey() const
{
    CXEKPartKey key;
    if (m_securityHost != nullptr)
        m_securityHost->GetBaseKeyRecord(&key);
    return key;
}

CXEKSecurityPart* CXEKDocContext::GetSecurity() const
{
    // Also while the document is written into another package: its copy
    // keeps the security part, and its parts are enciphered there as here.
    return m_securityHost != nullptr ? m_securityHost->ActiveSecurity()->SecurityPartObject() : nullptr;
}

CXEKPartKey CXEKDocContext::GetPartKeyIfActive(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (m_securityHost != nullptr)
        m_securityHost->ActiveSecurity()->GetPartKeyRecord(segment, partPath, defaultSegment, &key);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKeyIfActive() const
{
    CXEKPartKey key;
    if (m_securityHost != nullptr)
        m_securityHost->ActiveSecurity()->GetBaseKeyRecord(&key);
    return key;
}

int32_t CXEKDocContext::GetSegmentOfPage(const CXEKNode* page) const
{
    if (m_securityHost == nullptr || m_pageSource == nullptr || page == nullptr)
        return 0;
    return m_securityHost->GetSegmentOfPage(m_pageSource->PageNumberOf(page));
}

int CXEKDocContext::IsComponentEncrypted(int32_t segment, int unitKind) const
{
    return m_securityHost != nullptr ? m_securityHost->IsComponentEncrypted(segment, unitKind) : 1;
}

bool CXEKDocContext::SegmentListsComponent(int32_t segment, const wchar_t* unitName) const
{
    return m_securityHost == nullptr || m_securityHost->SegmentListsComponent(segment, unitName);
}

bool CXEKDocContext::FindSegmentOfEncryptedPart(const CWideString& partName, int32_t* segment) const
{
    const IXEKSecurityHost* security = m_securityHost != nullptr ? m_securityHost->ActiveSecurity() : nullptr;
    if (security == nullptr || !security->IsEncrypted())
        return false;
    *segment = security->FindSegmentOfPartName(partName);
    return true;
}
