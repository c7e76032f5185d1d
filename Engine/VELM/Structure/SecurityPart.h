// The password security of a VELM document ("Sec.xml"): the keys with which
// enciphered parts are read. Its companion may hold a second security object
// that answers in its place.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKSignatureData;

// A group of pages whose parts share one key: the pages of its ranges and
// its components.
class CXEKSegment final : public CXEKNode {
public:
    ~CXEKSegment() override;
    // End hook: each range of PageRange ("a-b" or one page) becomes an
    // ordered pair of pages; a location code for a range that is neither.
    int FinishLoad();

    int32_t segID = 0;
    CBracketList* pageRange = nullptr;
    CWideString* encryptMethod = nullptr;
    std::vector<CWideString>* component = nullptr;
    // Made from PageRange, first page not above the last.
    std::vector<std::pair<int32_t, int32_t>> pages;
};

class XEKSegmentTable final : public CXEKNode {
public:
    ~XEKSegmentTable() override { XEKDeleteOwnedList(segment); }
    // End hook: logs 3054 once when the pages of two segments overlap; 0.
    int CheckOverlaps();

    std::vector<CXEKSegment*>* segment = nullptr;
};

class CXEKSegmentDescription final : public CXEKNode {
public:
    CWideString segmentMethod;
    XEKSegmentTable segmentTable;
};

// The rights a password grants; kept as read, for the key handlers.
class CXEKRightsObject final : public CXEKNode {};

// The password security of the document: password method and entries and
// the wrapped content key.
class CXEKLocalSecurity final : public CXEKNode {
public:
    ~CXEKLocalSecurity() override { delete rightsObject; }
    // End hook: 5 without the security part; takes the part's document
    // identifier.
    int AttachDocumentID(CXEKNode* part);

    CWideString pwdMethod;
    CWideString adminPassword;
    CWideString userPassword;
    CXEKRightsObject* rightsObject = nullptr;
    CWideString ckEncryptMethod;
    CWideString eck;
    int32_t documentID = 0;
};

// One signature of the document and the part that holds it.
class CXEKSignatureEntry final : public CXEKNode {
public:
    ~CXEKSignatureEntry() override;
    // Start hook: a location code without the security part or its
    // context; the entry joins the part and takes its identifier.
    int AttachToSecurity(CXEKNode* part);
    // End hook: 1191 for an empty file name; then the signature part is
    // read (its path taken from the folder of the security part).
    int FinishLoad();

    int32_t id = 0;
    int32_t type = 1; // 1 binary, 2 standard
    int32_t revisionNumber = 0;
    CWideString timeStamp;
    CWideString signatureFile;
    int32_t documentID = 0;
    CXEKSignatureData* data = nullptr;
};

class CXEKSecurityPart : public CXEKNode {
public:
    CXEKSecurityPart() = default;
    ~CXEKSecurityPart() override;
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

    // Binds the part ("Sec.xml") onto this object: 0; 5 for an empty part
    // name; a location code without a context or schema or when the part
    // cannot be read.
    int Load(const wchar_t* partName);
    // End hook of the root: 3020 without a digest method, 3021 without a
    // cipher method.
    int FinishLoad();
    const CWideString& GetPartName() const { return m_partName; }

    CXEKSecurityPart* GetCompanionSecurity() const { return m_companionSecurity; }
    void SetCompanionSecurity(CXEKSecurityPart* security) { m_companionSecurity = security; }

    // Bound from the part.
    int32_t id = 0;
    CWideString digestMethod;
    CWideString encryptMethod;
    int32_t encryptMode = 0;
    CXEKSegmentDescription* segmentDescription = nullptr;
    CXEKLocalSecurity* localSecurity = nullptr;
    std::vector<CXEKSignatureEntry*>* signature = nullptr;

private:
    CWideString m_partName;
    std::vector<unsigned char> m_contentKey;
    CWideString m_method;
    CXEKSecurityPart* m_companionSecurity = nullptr; // not owned
};
