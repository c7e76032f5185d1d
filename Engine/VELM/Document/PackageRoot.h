// The package root part "/__main.xml": the format version, physical model and
// profile of the package, and one entry per document with the paths of its
// root and security parts, its metadata and its revision track.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CVPKPackage;
class CXEKDocInfo;
class CXEKSecurityPart;
class CXMLWriter;
class IEosStream;

// One DocRevision of a revision track.
struct XEKRevisionPair {
    int32_t physicalSeqNumber = 0;
    int32_t revisionNumber = 0;
};

class CXEKDocRevisionElement;

class CXEKDocRevision final : public CXEKNode {
public:
    ~CXEKDocRevision() override;
    int GetTypeCode() const override { return 18; }
    CXEKElement* GetElement() override;
    CXEKDocRevisionElement* EnsureElement();
    // End hook: a location code for a track without pairs or with a number
    // below 1.
    int FinishLoad();

    // The largest RevisionNumber, 0 without pairs.
    int32_t GetMaxRevisionNumber() const;
    // The other number of the first pair with the key; 0 for a key below 1
    // or no match.
    int32_t FindRevisionNumber(int32_t physicalSeq) const;
    int32_t FindPhysicalSeqNumber(int32_t revision) const;

    std::vector<XEKRevisionPair>* docRevision = nullptr;
};

class CXEKDocRevisionElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    // Appends the pair: 0, a location code for a number below 1, 8.
    int AddPair(const XEKRevisionPair& pair);
};

class CXEKPackageRoot;
class CXEKDocEntryElement;

class CXEKDocEntry final : public CXEKNode {
public:
    ~CXEKDocEntry() override;
    int GetTypeCode() const override { return 19; }
    CXEKElement* GetElement() override;
    CXEKDocEntryElement* EnsureElement();
    // End hook: the part paths become absolute, and the entry takes the last
    // revision track read before it; the root's other pending tracks are
    // destroyed. Always 0.
    int FinishLoad(CXEKPackageRoot* root);

    CWideString secDescription;
    CWideString docRoot;
    CXEKDocInfo* docInfo = nullptr;
    CXEKDocRevision* revision = nullptr;
    CXEKSecurityPart* securityPart = nullptr; // loaded on first use
};

class CXEKDocEntryElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    // Stores the root part's path; an entry without metadata gets a DocInfo
    // with a fresh DocID. 0 or a location code.
    int SetDocRoot(const CWideString& path);
    // The DocBody children.
    int Write(CXMLWriter* writer, int32_t version, int32_t profile, int saveAs);
};

class CXEKPackageRootElement;

class CXEKPackageRoot final : public CXEKNode {
public:
    ~CXEKPackageRoot() override;
    int GetTypeCode() const override { return 20; }
    CXEKElement* GetElement() override;
    CXEKPackageRootElement* EnsureElement();

    // Indexes are 0-based; a bad index gives null or an empty path.
    int GetDocCount() const { return docBody != nullptr ? static_cast<int>(docBody->size()) : 0; }
    CXEKDocEntry* GetDocEntry(int n) const;
    CXEKDocInfo* GetDocInfo(int n) const;
    CXEKDocRevision* GetDocRevision(int n) const;
    void GetDocRootPath(int n, CWideString& out) const;
    void GetSecDescriptionPath(int n, CWideString& out) const;
    // The first entry whose DocID equals the text ignoring case, else -1.
    int FindDocByID(const CWideString& id) const;
    // The document's security part, read on first use: null without a
    // SecDescription, without DocInfo, or when it cannot be read.
    CXEKSecurityPart* GetSecurityPart(int n);
    void ReleaseSecurityPart(int n);

    int32_t version = 0x102;
    int32_t physicalModel = 1;
    int32_t subsetType = 16;
    // Revision tracks read but not yet taken by the DocBody that follows.
    std::vector<CXEKDocRevision*>* revisionTrack = nullptr;
    std::vector<CXEKDocEntry*>* docBody = nullptr;
};

// The root part's companion: the part state, the writer and the editing
// operations.
class CXEKPackageRootElement final : public CXEKPartElement {
public:
    using CXEKPartElement::CXEKPartElement;

    // "/__main.xml" into the package, when changed or for save-as.
    int SavePart(CVPKPackage* package, int saveAs, int32_t version, int32_t profile);
    int Write(IEosStream* stream, int32_t version, int32_t profile, int saveAs);
    int InsertDocument(int index, const CWideString& docRootPath);
    // Takes the security part and names it in entry n.
    int SetSecurityPart(int n, CXEKSecurityPart* part);
    int AddRevision(int n, int32_t physicalSeqNumber);

private:
    CXEKPackageRoot& Root() const { return *static_cast<CXEKPackageRoot*>(m_owner); }
};
