#include "Engine/VELM/Structure/SecurityPart.h"

void CXEKSecurityPart::GetPartKey(int, const wchar_t*, int, const unsigned char** bytes, int* length,
                                  CWideString* method)
{
    // Without segments every part is enciphered with the content key.
    GetBaseKey(bytes, length, method);
}

void CXEKSecurityPart::GetBaseKey(const unsigned char** bytes, int* length, CWideString* method)
{
    if (bytes != nullptr)
        *bytes = m_contentKey.empty() ? nullptr : m_contentKey.data();
    if (length != nullptr)
        *length = static_cast<int>(m_contentKey.size());
    if (method != nullptr)
        *method = m_method;
}

void CXEKSecurityPart::SetContentKey(const unsigned char* bytes, int length, const wchar_t* method)
{
    if (bytes == nullptr || length <= 0)
        m_contentKey.clear();
    else
        m_contentKey.assign(bytes, bytes + length);
    m_method = method;
}
