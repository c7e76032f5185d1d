// A model member that names another part of the package by its path: an
// image's data, a launched file, an extension's data part, an annotation's
// attachment. The path is kept as written until its owner resolves it. Its
// companion can hold new content for the part (a file on disk or bytes in
// memory) until the document is saved.
#pragma once

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/FileData.h"

class CXEKPartRef;

class CXEKPartRefData final : public CXEKPartElement {
public:
    explicit CXEKPartRefData(CXEKNode* owner) : CXEKPartElement(owner) {}
    ~CXEKPartRefData() override;

    // The file whose content replaces the part's: 5 for an empty path;
    // in-memory content is dropped.
    int SetPath(const CWideString& path);
    int SetPathW(const wchar_t* path);
    // The part moves into the copy folder of the new context, its content
    // copied from the old package under the copy's segments. A part that
    // cannot be copied keeps its old path. No change mark.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The part's content read from the owner's package and written into
    // the new context's target under the new path: 0 or a code.
    int CopyPart(CXEKDocContext* target, const CWideString& newPath, const XEKPartCopyInfo* copy);

    const CWideString& GetSourcePath() const { return m_sourcePath; }
    const XEKFileData& GetData() const { return m_data; }

private:
    CXEKPartRef& Owner() const;

    CWideString m_sourcePath;
    XEKFileData m_data;
};

class CXEKPartRef : public CXEKNode {
public:
    int GetTypeCode() const override { return 21; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKPartRefData* EnsureElement() { return EnsureCompanion<CXEKPartRefData>(); }

    void SetPath(const wchar_t* text) { m_path = text != nullptr ? text : L""; }
    // The part's bytes into out (its old data is not freed): the replacement
    // of a modified companion (its file, else its in-memory copy; 1 when it
    // holds neither), otherwise the stored part deciphered with the key.
    int ReadPart(const CXEKPartKey& key, XEKFileData* out);
    const CWideString& GetPath() const { return m_path; }
    CWideString& GetPathRef() { return m_path; }

private:
    CWideString m_path;
};
