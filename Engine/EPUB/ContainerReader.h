// The reader of META-INF/container.xml: the full paths of the package's
// rootfiles, in document order. Only the first is used by the package open;
// the media type of a rootfile is not looked at.
#pragma once

#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/PackagePart.h"

class CZipArchive;

class CEPKContainerReader : public CEPKPackagePart {
public:
    // 0 with at least one path; EPKContainerCode::kNoRootfile; the codes of
    // ReadPackagePart (7206 also without an output list).
    int Read(CZipArchive* archive, std::vector<CWideString>* paths);

protected:
    int OnStartElement(const wchar_t* name, const wchar_t** attributes) override;
    int OnEndElement(const wchar_t* name) override;

private:
    bool m_found = false;
    std::vector<CWideString>* m_paths = nullptr;
};
