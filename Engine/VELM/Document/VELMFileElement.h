// The package file's companion: it writes packages. It saves the open
// package in place, writes every document of it into a new package file of
// a chosen format version and profile, and makes an empty package in
// memory with new documents in it (how books of other formats become VELM
// books).
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/IXEKPackageEditor.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKVELMFile;

class CXEKVELMFileElement final : public CXEKElement, public IXEKPackageEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPackageEditor;
    static constexpr int kEnsureContext = EngineResult::Location(kFile, 69);
    static constexpr int kEnsureCreate = EngineResult::Location(kFile, 74);
    static constexpr int kEnsureRoot = EngineResult::Location(kFile, 81);
    static constexpr int kCreatePackage = EngineResult::Location(kFile, 446);
    static constexpr int kCreateNoContext = EngineResult::Location(kFile, 450);
    static constexpr int kCreateName = EngineResult::Location(kFile, 453);
    static constexpr int kCreateInsert = EngineResult::Location(kFile, 461);
    static constexpr int kCreateInit = EngineResult::Location(kFile, 471);
    static constexpr int kRevisionNoRoot = EngineResult::Location(kFile, 493);
    static constexpr int kRevisionAdd = EngineResult::Location(kFile, 497);
    static constexpr int kSaveAsNoRoot = EngineResult::Location(kFile, 522);
    static constexpr int kSaveAsWorkFolder = EngineResult::Location(kFile, 536);
    static constexpr int kSaveAsPackage = EngineResult::Location(kFile, 540);
    static constexpr int kSaveAsNoPackage = EngineResult::Location(kFile, 541);
    static constexpr int kSaveAsCreate = EngineResult::Location(kFile, 542);
    static constexpr int kSaveAsRootPart = EngineResult::Location(kFile, 559);
    static constexpr int kSaveAsOpen = EngineResult::Location(kFile, 582);
    static constexpr int kSaveAsNoContext = EngineResult::Location(kFile, 586);
    static constexpr int kSaveAsDocument = EngineResult::Location(kFile, 601);
    static constexpr int kSaveAsWrite = EngineResult::Location(kFile, 610);
    // The target is the open package's own file.
    static constexpr int kSaveAsOntoSource = EngineResult::Location(kFile, 700);
    // No temporary file beside the target, or it could not replace it.
    static constexpr int kSaveAsTempFile = EngineResult::Location(kFile, 701);
    static constexpr int kSaveAsReplace = EngineResult::Location(kFile, 702);
    static constexpr int kSaveNoRoot = EngineResult::Location(kFile, 624);
    static constexpr int kSaveRoot = EngineResult::Location(kFile, 626);
    static constexpr int kSavePackage = EngineResult::Location(kFile, 431);

    explicit CXEKVELMFileElement(CXEKNode* owner) : CXEKElement(owner) {}

    void* QueryInterface(int id) override;
    int SaveAs(const wchar_t* path, int32_t version, int32_t profile) override
    {
        return SaveAsWithProgress(path, version, profile, nullptr);
    }
    int SaveAsWithProgress(const wchar_t* path, int32_t version, int32_t profile,
                           IXEKSaveProgress* progress) override;
    int Save() override { return SaveWithMode(1, 0); }
    int SaveWithMode(int mode, int flag) override;
    int CreateDocument(int index, IXEKDoc** out) override;

    // The root part into the open package.
    int SaveRootPart();
    // A new revision of document index naming the section the next save
    // appends.
    int AddRevision(int index);
    // An empty package in memory for a file that never opened one.
    int EnsurePackage();

    bool IsModified() const override { return m_modified != 0; }
    void SetModified() override { m_modified = 1; }
    void ClearModified() override { m_modified = 0; }

private:
    CXEKVELMFile& File() const;
    // The documents written into the package being made at tempPath.
    int WriteNewPackage(const CWideString& tempPath, int32_t version, int32_t profile, IXEKSaveProgress* progress);

    uint8_t m_modified = 0;
};
