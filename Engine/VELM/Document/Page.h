// One page of a document as its page part describes it: templates, its own
// page area, the names of its resource parts, its content, actions and
// animation time line.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKActions;
class CXEKPageAnimation;
class CXEKPageContent;

class CXEKPage final : public CXEKNode {
public:
    ~CXEKPage() override;
    int GetTypeCode() const override { return 23; }

    void SetPath(const wchar_t* path) { m_path = path != nullptr ? path : L""; }
    const CWideString& GetPath() const { return m_path; }
    // Binds the page's part with the page schema of the context's schema
    // set: 0, or a status code (a location code when the part fails).
    int LoadContent();

    std::vector<int>* templateIDs = nullptr;
    XEKPageArea area;
    std::vector<CWideString>* pageRes = nullptr;
    CXEKPageContent* content = nullptr;
    CXEKActions* actions = nullptr;
    CXEKPageAnimation* timeLine = nullptr;
    // The page's 1-based place in its document: what security segments
    // count in their page ranges (0 while unknown).
    int32_t pageNumber = 0;

private:
    CWideString m_path;
};
