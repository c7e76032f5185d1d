// One digital signature of a book as its signature part gives it: the digest
// and signature methods and values, the certificate, and the pages and
// anchors it covers.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class CWideString;
class CXEKDocContext;
class IEosStream;

// What a signature covers: page IDs and anchor names.
struct XEKRelatedList {
    std::vector<int32_t>* relatedPage = nullptr;
    std::vector<CWideString>* relatedAnchor = nullptr;

    XEKRelatedList() = default;
    ~XEKRelatedList()
    {
        delete relatedPage;
        delete relatedAnchor;
    }
    XEKRelatedList(const XEKRelatedList&) = delete;
    XEKRelatedList& operator=(const XEKRelatedList&) = delete;
};

// What signing takes: the methods (algorithm codes), the key as its format
// gives it, and the certificate stored with the signature.
struct XEKSignParams {
    int32_t digestMethod = 0;
    int32_t signatureMethod = 0;
    int32_t keyFormat = 0;
    const uint8_t* key = nullptr;
    int32_t keyLength = 0;
    int32_t certificateType = 0;
    const uint8_t* certificate = nullptr;
    int32_t certificateLength = 0;
};

// What checking takes: the public key as its format gives it.
struct XEKVerifyParams {
    int32_t keyFormat = 0;
    const uint8_t* key = nullptr;
    int32_t keyLength = 0;
};

// The RSA key blocks of key format 3: a tag word ("PRI\0" or "PUB\0"), the
// little-endian lengths of modulus, public and private exponent, a word that
// is not read, then the numbers back to back.
constexpr int32_t kXEKKeyFormatRsaBlock = 3;

class CXEKSignatureEntry;

class CXEKSignatureData {
public:
    CXEKSignatureData() = default;
    // The data of an entry's signature part (the entry gives the ID).
    CXEKSignatureData(CXEKSignatureEntry* owner, const CWideString& partName) : m_owner(owner), m_partName(partName) {}
    virtual ~CXEKSignatureData() { delete relatedList; }
    CXEKSignatureData(const CXEKSignatureData&) = delete;
    CXEKSignatureData& operator=(const CXEKSignatureData&) = delete;

    // End hook of the part's root: a location code unless the digest method
    // is a digest (MD5, SHA-1, SHA-256), the signature method a signature
    // (ECDSA, RSA), the certificate type known and the signature value
    // non-empty Base64.
    int FinishLoad();
    // Binds the signature part: 0; 5 without a context or part name; a
    // location code when there is no schema or the part cannot be read.
    int Load(CXEKDocContext* context, const wchar_t* partName);
    // The word of the signature's type in the security part's list.
    const wchar_t* GetTypeName() const { return L"Binary"; }
    // A copy of every value; null when memory runs out.
    CXEKSignatureData* Clone() const;
    // The signature part (root BinarySignature with the entry's ID) into the
    // stream, written as the part at partPath: 0, 3030 for an ID below 1,
    // 3033-3037 for a method or value that is missing, a location code.
    int Write(IEosStream* stream, const CWideString& partPath, int32_t id) const;

    // Keeps a copy of the certificate, its type and its Base64 text: 0; 5
    // for none; the coder's code; 8. On failure all three are cleared.
    int SetCertificate(const uint8_t* bytes, int32_t length, int32_t type);
    // Signs the caller's digest with the caller's private key and keeps
    // methods, digest, certificate and signature: 0, 5 for missing input or
    // methods of the wrong class, a location code.
    int Sign(const XEKSignParams& params, const uint8_t* digest, int32_t length);
    // Checks the stored signature against the caller's digest with the
    // caller's public key: 0 when it holds, a location code otherwise.
    int Verify(const XEKVerifyParams& params, const uint8_t* digest, int32_t length) const;
    // 0 with the digest method's name; 1 for a code without a name.
    int GetDigestMethodName(CWideString& out) const;
    // The certificate bytes from CertificationData; the type becomes 1.
    int DecodeCertificate();
    const std::vector<uint8_t>& GetCertificate() const { return m_certificate; }
    CXEKSignatureEntry* GetOwner() const { return m_owner; }
    void SetOwner(CXEKSignatureEntry* owner) { m_owner = owner; }
    const CWideString& GetPartName() const { return m_partName; }

    int32_t digestMethod = 0;
    CWideString digestValue;
    int32_t signatureMethod = 0;
    CWideString signatureValue;
    int32_t certificationType = 0;
    CWideString certificationData;
    XEKRelatedList* relatedList = nullptr;
    CWideString extData;

private:
    CXEKSignatureEntry* m_owner = nullptr;
    CWideString m_partName;
    std::vector<uint8_t> m_certificate;
};
