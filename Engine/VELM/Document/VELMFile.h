// The handle on an open VELM package: it opens the container from a path or
// a caller's stream, reads the root part, answers the documents' metadata
// and protection, and opens documents with their passwords. One object per
// open: Close, and every failed open, remove the package's work folder.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Base/EngineUse.h"
#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutEngineUse.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/Document/IXEKVELMFile.h"
#include "Engine/VELM/PageContent/Node.h"

class CVPKPackage;
class CXEKDoc;
class CXEKDocContext;
class CXEKPackageRoot;
class CXEKVELMFileElement;
class IEosStream;

class CXEKVELMFile final : public CXEKNode, public IXEKVELMFile {
public:
    friend class CXEKVELMFileElement;
    // The engine's resource folder, working folder (under which the work
    // folders of packages are made) and third folder.
    CXEKVELMFile(const CWideString& resourceFolder, const CWideString& workingFolder, const CWideString& thirdFolder);
    ~CXEKVELMFile() override;
    int GetTypeCode() const override { return 8; }

    void* QueryInterface(int id) override;
    int Open(const wchar_t* path, int sectionCount) override;
    int OpenStream(IXEKStream* stream, int sectionCount) override;
    IXEKVELMFile* Clone(int sectionCount) override;
    int Close() override;
    int GetFormatVersion(int32_t* version, int32_t* profile) override;
    int GetSectionCount(int* count) override;
    int GetDocCount(int* count) override;
    int FindDocIndex(const wchar_t* id, int* index) override;
    IXEKDocInfo* GetDocInfo(int n) override;
    int CheckDocument(int n, XEKDiagnostic** out, int* count, const wchar_t* password) override;
    void ReleaseDiagnostics(XEKDiagnostic* records, int count) override;
    bool IsDocProtected(int n) override;
    int GetSecurityType(int n) override;
    int OpenDocument(IXEKDoc** out, int n, const wchar_t* password) override;
    void CloseDocument(IXEKDoc* doc) override;

    // The index of the document with the identifier, -1 without one.
    int FindDocIndexOf(const wchar_t* id) const;
    CXEKPackageRoot* GetPackageRoot() const { return m_root; }
    CVPKPackage* GetPackage() const { return m_package; }
    // Empty until the package first needed a work folder.
    const CWideString& GetWorkFolder() const { return m_workFolder; }
    const CWideString& GetPath() const { return m_path; }
    const CWideString& GetResourceFolder() const { return m_resourceFolder; }
    const CWideString& GetWorkingFolder() const { return m_workingFolder; }
    // The companion that creates and writes packages (IXEKPackageEditor),
    // made on the first call; null without memory.
    CXEKElement* GetElement() override;
    CXEKVELMFileElement* EnsureElement();

private:
    int OpenPackage(int sectionCount, int mode);
    int MakePackage();
    int LoadRoot(bool headerOnly);
    // A context of its own for a document, bound to the package; null on
    // failure.
    CXEKDocContext* MakeDocContext();
    // The password check of document n in the context: 0, or 50.
    int CheckAccess(int n, CXEKDocContext* context, const wchar_t* password);

    // First, so that they go last: the engine, and the layout engine whose
    // language data and hyphenation the file's text is laid out with, stay
    // set up until the file has let go of everything.
    CEngineDocument m_engineDocument{XEKEngineUse()};
    CEngineDocument m_layoutDocument{LayoutEngineUse()};
    CRWLock m_lock;
    CWideString m_path;
    IEosStream* m_streamAdapter = nullptr;
    uint8_t m_ownsStreamAdapter = 1;
    CWideString m_resourceFolder;
    CWideString m_workingFolder;
    CWideString m_thirdFolder;
    CWideString m_workFolder;
    CVPKPackage* m_package = nullptr;
    CXEKPackageRoot* m_root = nullptr;
    // One slot per document entry; documents are made by the document model.
    std::vector<CXEKDoc*> m_documents;
};
