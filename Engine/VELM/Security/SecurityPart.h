// The password security part of a VELM document ("Sec.xml"): whether the
// document is protected, which access level the reader's password gave, and
// the key of every part and page, the content key or the key of the
// security segment that covers it. It holds the segments, the password
// security proper (CXEKLocalSecurity) and the signature list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/IXEKSecurityHost.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Security/SecuritySegment.h"
#include "Engine/VELM/Security/SignatureEntry.h"

class CXEKSecurityPart;
class CXMLDOMNode;
class CXMLWriter;
class IDigestHandler;
class IEosStream;
class IKeyProvider;
struct CXEKPartKey;

namespace pugi {
class xml_document;
}

// The rights element of the password security, kept as read so that it is
// written back unchanged.
class CXEKRightsObject final : public CXEKNode {
public:
    CXEKRightsObject();
    ~CXEKRightsObject() override;
    int GetTypeCode() const override { return 0; }

    // Keeps a copy of the element and everything under it: 0 or 8.
    int Keep(const CXMLDOMNode& element);
    // The element as kept (an empty RightsObject when none was): 0 or the
    // writer's code.
    int Write(CXMLWriter* writer) const;
    std::unique_ptr<CXEKRightsObject> Clone() const;
    // The canonical UTF-16 bytes of the element as kept (of an empty
    // RightsObject when none was): 0, 8, or a location code.
    int CanonicalBytes(std::vector<unsigned char>& out) const;

private:
    std::unique_ptr<pugi::xml_document> m_element;
};

class CXEKLocalSecurity;
class IKeyDerivation;
class ICipherHandler;

// The pending password changes of a password security: nothing is computed
// until the security part is written.
class CXEKPasswordChange final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    ~CXEKPasswordChange() override;

    // A null or empty password clears the stored one; otherwise its UTF-16LE
    // bytes are kept. Both set the changed flag: 0, or 8 (flag unchanged).
    int SetOwnerPassword(const wchar_t* password);
    int SetUserPassword(const wchar_t* password);

    uint8_t changed = 0;
    // Which of the two passwords the caller set; the other one is kept.
    uint8_t ownerSet = 0;
    uint8_t userSet = 0;
    std::vector<unsigned char> newOwnerPassword;
    std::vector<unsigned char> newUserPassword;
    std::string newEck;
};

// A stored entry and its narrow form, kept for the checks that read it.
struct CXEKNarrowEntry {
    std::wstring wide;
    std::string narrow;
};

// The password security proper: password entries, the wrapped content key
// and the rights element, with the handlers that check a password and unwrap
// the content key.
class CXEKLocalSecurity : public CXEKNode {
public:
    CXEKLocalSecurity();
    // The form made when password security is added to a document; the
    // entries are empty until the passwords are set and the part written.
    CXEKLocalSecurity(const CWideString& documentID, const CWideString& pwdMethod, const CWideString& ckEncryptMethod,
                      IDigestHandler* digest);
    ~CXEKLocalSecurity() override;
    int GetTypeCode() const override { return 37; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKPasswordChange* EnsureElement() { return EnsureCompanion<CXEKPasswordChange>(); }

    // End hook: 5 without the security part, a location code without a
    // RightsObject; takes the part's document identifier and digest handler
    // and prepares the key handlers. A document identifier the handlers
    // cannot take leaves the object without them, so that no password opens
    // the document; the hook then still answers 0.
    int AttachDocumentID(CXEKNode* part);
    // Makes the key derivation and the content-key cipher from the method
    // names, salted with the 16 bytes of the document identifier: 0, 2003
    // for a method without a handler, or a location code; on failure both
    // handlers are gone.
    int PrepareKeyHandlers();
    bool HasKeyHandlers() const { return m_keyDerivation != nullptr && m_cipher != nullptr; }
    // The access level a password gives: 99 owner, 10 user, 0 none. A match
    // also unwraps the content key.
    virtual int CheckPassword(const CWideString& password);
    // The content key of the last successful check: null and 0 before one.
    int GetContentKey(const unsigned char** bytes, int* length) const;
    void SetContentKey(const unsigned char* bytes, int length);
    // Keeps the canonical UTF-16 bytes of the RightsObject child of the
    // LocalSecurity element and a copy of it to write back: 5 for an empty
    // node, 0 without a RightsObject, a location code on failure.
    int ReadRightsObjectBytes(const CXMLDOMNode& localSecurity);
    // The LocalSecurity element. When the passwords changed, the entries, a
    // new content key and ECK are computed first from the companion's
    // passwords and the rights bytes for the version. A password the caller
    // did not set keeps its value when a check has seen it; when it was
    // never seen the part is not written (50): its entry cannot be made
    // again, and an empty password in its place would open the document.
    virtual int Write(CXMLWriter* writer, int32_t profile, int32_t version);
    // A copy for a cloned security part, with its own handlers and the
    // pending passwords; null when memory runs out or the handlers fail.
    virtual CXEKLocalSecurity* Copy() const;

    CWideString pwdMethod;
    CWideString adminPassword;
    CWideString userPassword;
    CXEKRightsObject* rightsObject = nullptr;
    CWideString ckEncryptMethod;
    CWideString eck;

    CWideString documentID;
    IDigestHandler* digestHandler = nullptr; // the security part's
    std::vector<unsigned char> rightsObjectBytes;

protected:
    // The fields both forms of copy share.
    void CopyInto(CXEKLocalSecurity& copy) const;

    std::vector<unsigned char> m_contentKey;
    // The passwords a check accepted, kept for a change of the other one.
    std::vector<unsigned char> m_knownOwner;
    std::vector<unsigned char> m_knownUser;
    bool m_ownerKnown = false;
    bool m_userKnown = false;

private:
    // The passwords the new entries are made from: the ones set, else the
    // ones known. 0, or 50 for an existing password that is neither.
    int EffectivePasswords(const CXEKPasswordChange& change, CXEKPasswordChange& out) const;
    int ComputePasswordEntries(const CXEKPasswordChange& change, int32_t version);
    int ReencryptContentKey(CXEKPasswordChange& change);
    int DeriveKey(const std::vector<unsigned char>& password, std::unique_ptr<unsigned char[]>& key, int* length);
    void DropKeyHandlers();

    std::unique_ptr<IKeyDerivation> m_keyDerivation;
    std::unique_ptr<ICipherHandler> m_cipher;
    // The narrow forms of the stored entries a check compares and hands on,
    // made again only when an entry changed.
    CXEKNarrowEntry m_narrowAdmin;
    CXEKNarrowEntry m_narrowUser;
    CXEKNarrowEntry m_narrowEck;
};

// The low 16 bits of each character, little-endian, no terminator: the bytes
// a password is hashed from.
std::vector<unsigned char> XEKPasswordBytes(const wchar_t* password);

// The canonical text of the element with each character as its low 16 bits
// (little-endian, no terminator): 0; a location code for an empty text; 8.
int RightsObjectCanonicalBytes(const CXMLDOMNode& element, std::vector<unsigned char>& out);

// The security part's companion: the part state and the editing copy.
class CXEKSecurityPartElement final : public CXEKPartElement {
public:
    explicit CXEKSecurityPartElement(CXEKNode* owner) : CXEKPartElement(owner) {}
    ~CXEKSecurityPartElement() override;

    CXEKSecurityPart* editCopy = nullptr; // owned
};

// The part is its document context's security host while it is the
// context's security part.
class CXEKSecurityPart : public CXEKNode, public IXEKSecurityHost {
public:
    enum AccessLevel { kNotGranted = 0, kUser = 10, kOwner = 99 };

    CXEKSecurityPart();
    // A part of the context's document; with an initial level and no name,
    // the namer's "Sec.xml" of the root folder is taken.
    CXEKSecurityPart(CXEKDocContext* context, const CWideString& partName, const CWideString& documentID,
                     int32_t id, int accessLevel);
    ~CXEKSecurityPart() override;
    CXEKSecurityPart(const CXEKSecurityPart&) = delete;
    CXEKSecurityPart& operator=(const CXEKSecurityPart&) = delete;

    int GetTypeCode() const override { return 42; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKSecurityPartElement* EnsureElement() { return EnsureCompanion<CXEKSecurityPartElement>(); }

    // Reading. Load binds the part, reads its LocalSecurity again as a DOM
    // for the rights bytes and adopts the children: 0, 5 for an empty name,
    // a location code.
    int Load(const wchar_t* partName);
    // End hook of Security: a location code for ID 0, 3020 without
    // DigestMethod, 3021 without EncryptMethod; the segments' components are
    // resolved against the part's folder.
    int OnSecurityRead();
    // Without a password security the access level becomes 99.
    int ReadLocalSecurity(const CXMLDOMNode& root);
    void AdoptChildren();

    // Queries.
    int GetSecurityType() const { return localSecurity != nullptr ? 1 : 0; }
    bool IsEncrypted() const override { return localSecurity != nullptr; }
    CXEKSegmentTable* GetSegmentTable() const;
    // The access level after the check; the highest level granted stays.
    int CheckPassword(const CWideString& password);
    int GetAccessLevel() const { return m_accessLevel; }
    // The content key and EncryptMethod; null, 0 and an empty name without
    // one. Always 0.
    virtual int GetBaseKey(const unsigned char** bytes, int* length, CWideString* method);
    // The key of a page's content (empty part path) or of a part: the key of
    // its segment, derived on first use and kept, else the content key.
    // 0, 8, or a location code.
    virtual int GetPartKey(int page, const wchar_t* partPath, int fallbackSegID, const unsigned char** bytes,
                           int* length, CWideString* method);
    int GetBaseKeyRecord(CXEKPartKey* key) override;
    int GetPartKeyRecord(int page, const wchar_t* partPath, int fallbackSegID, CXEKPartKey* key) override;
    // The handler of DigestMethod, made once; null for an empty name.
    IDigestHandler* GetDigestHandler();
    int GetSegmentIDs(const int32_t** ids, int* count);
    int GetSegmentPageRanges(int32_t segID, const XEKPageRange** ranges, int* count) const;
    int GetSegmentInfo(int32_t segID, XEKSegmentInfo** info) const;
    int ReleaseSegmentInfo(int32_t segID, XEKSegmentInfo* info) const;
    int32_t GetSegmentOfPage(uint32_t page) const override;
    int32_t FindSegmentOfPartName(const CWideString& name) const override;
    // 1 for SegID 0 and an unknown SegID, else the segment's answer.
    int IsComponentEncrypted(int32_t segID, int unitKind) const override;
    // An empty component list, or a component that names no page-object
    // kind, takes in every unit; so does a segment the part cannot
    // describe.
    bool SegmentListsComponent(int32_t segID, const wchar_t* unitName) const override;
    CXEKSignatureEntry* FindSignature(int32_t id) const;
    // From the last entry (previous 0) to the first: 0, or a location code
    // after the first.
    int NextSignature(int32_t previous, int32_t* id, int32_t* type) const;

    // Changes; each marks the part modified when it succeeds.
    int BeginEdit();
    CXEKSecurityPart* GetEditCopy() const;
    CXEKSecurityPart* SecurityPartObject() override { return this; }
    // The editing copy when there is one, else this part.
    IXEKSecurityHost* ActiveSecurity() override;
    CXEKSecurityPart* DetachEditCopy();
    void RemoveSecurity();
    // Adds a "Standard" password security when there is none: 0, 23 for a
    // document of the smallest profile, or the handlers' code.
    int CreateStdPasswordSecurity();
    // The new passwords, computed into entries when the part is written.
    int SetUserPassword(const wchar_t* password);
    int SetOwnerPassword(const wchar_t* password);
    void SetEncryptMethodByCode(int code);
    void SetDigestMethodByCode(int code);
    int SetSegmentMethod(const CWideString& name);
    int AddSegment(uint32_t first, uint32_t last, int32_t* segID);
    int AddPageRange(int32_t segID, uint32_t first, uint32_t last);
    int SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count);
    int AddComponent(int32_t segID, const CWideString& name);
    int AddComponents(int32_t segID, const std::vector<CWideString>& names);
    int RemoveSegment(int32_t segID);
    void RemoveAllSegments();
    int AddSignature(CXEKSignatureEntry* entry);

    // A copy in the same context without cached keys; null when a copy
    // fails.
    CXEKSecurityPart* Clone() const;
    // The part's XML into the stream: 0, 5, 3020, 3021, the writers' codes,
    // a location code.
    int Write(IEosStream* stream, int saveFlag, int32_t version);
    // Stores the part (or removes it when it holds nothing) when it changed,
    // every part is written or the target is another package.
    int Save(int saveFlag, int32_t version);

    const CWideString& GetPartName() const { return m_partName; }
    const CWideString& GetDocumentID() const { return m_documentID; }
    void SetDocumentID(const CWideString& id) { m_documentID = id; }

    // Bound from the part.
    int32_t id = 0;
    CWideString digestMethod;
    CWideString encryptMethod;
    int32_t encryptMode = 0;
    CXEKSegmentDescription* segmentDescription = nullptr;
    CXEKLocalSecurity* localSecurity = nullptr;
    std::vector<CXEKSignatureEntry*>* signature = nullptr;

protected:
    // The key provider of the segment method.
    virtual IKeyProvider* MakeKeyProvider(const CWideString& name);

private:
    int DeriveSegmentKey(int32_t segID);
    int SetPassword(int (CXEKPasswordChange::*set)(const wchar_t*), const wchar_t* password);
    int FindSegmentFor(int32_t segID, CXEKSegment** out) const;
    void MarkModified();
    int WriteBody(CXMLWriter& writer, int saveFlag, int32_t version);

    CWideString m_partName;
    CWideString m_documentID;
    std::unique_ptr<IDigestHandler> m_digest;
    int m_accessLevel = kNotGranted;
};
