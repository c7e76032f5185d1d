// The password security of a VELM document ("Sec.xml"): the keys with which
// enciphered parts are read. Its companion may hold a second security object
// that answers in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class CXEKSecurityPart {
public:
    CXEKSecurityPart() = default;
    virtual ~CXEKSecurityPart() = default;
    CXEKSecurityPart(const CXEKSecurityPart&) = delete;
    CXEKSecurityPart& operator=(const CXEKSecurityPart&) = delete;

    // The key of a part or segment: bytes owned by the security part, their
    // length and the cipher method's name; a null key when there is none.
    virtual void GetPartKey(int segment, const wchar_t* partPath, int defaultSegment, const unsigned char** bytes,
                            int* length, CWideString* method);
    // The document's content key.
    virtual void GetBaseKey(const unsigned char** bytes, int* length, CWideString* method);

    // The document's content key and its cipher method, once the password
    // has unlocked them.
    void SetContentKey(const unsigned char* bytes, int length, const wchar_t* method);

    CXEKSecurityPart* GetCompanionSecurity() const { return m_companionSecurity; }
    void SetCompanionSecurity(CXEKSecurityPart* security) { m_companionSecurity = security; }

private:
    std::vector<unsigned char> m_contentKey;
    CWideString m_method;
    CXEKSecurityPart* m_companionSecurity = nullptr; // not owned
};
