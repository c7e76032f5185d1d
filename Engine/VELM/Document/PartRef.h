// A model member that names another part of the package by its path: an
// image's data, a launched file, an extension's data part, an annotation's
// attachment. The path is kept as written until its owner resolves it.
#pragma once

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKPartRef : public CXEKNode {
public:
    int GetTypeCode() const override { return 21; }
    void SetPath(const wchar_t* text) { m_path = text != nullptr ? text : L""; }
    const CWideString& GetPath() const { return m_path; }
    CWideString& GetPathRef() { return m_path; }

private:
    CWideString m_path;
};
