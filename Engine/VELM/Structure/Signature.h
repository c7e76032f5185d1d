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

class CXEKSignatureData {
public:
    CXEKSignatureData() = default;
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
    // stream, written as the part at partPath: 0 or a code.
    int Write(IEosStream* stream, const CWideString& partPath, int32_t id) const;

    int32_t digestMethod = 0;
    CWideString digestValue;
    int32_t signatureMethod = 0;
    CWideString signatureValue;
    int32_t certificationType = 0;
    CWideString certificationData;
    XEKRelatedList* relatedList = nullptr;
    CWideString extData;
};
