// One page of a document as its page part describes it: templates, its own
// page area, the names of its resource parts, its content, actions and
// animation time line.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/PageContent/Node.h"

class CDrawDevice;
class CFloatMatrix;
class CXEKActions;
class CXEKDoc;
class CXEKPageAnimation;
class CXEKPageContent;
class IXEKDrawCancel;

class CXEKPage : public CXEKNode {
public:
    CXEKPage() = default;
    // Page index of the document, read from the part at path.
    CXEKPage(CXEKDoc* doc, uint32_t index, const wchar_t* path);
    ~CXEKPage() override;
    int GetTypeCode() const override { return 23; }

    uint32_t GetPageIndex() const { return m_index; }
    // Box type 0 physical, 1 application, 2 content, 3 bleed, in document
    // units: the page's own box, else its physical box, else the
    // document's page area. 0, or a status code.
    virtual int GetPageBox(int type, CDoubleRect* out);
    // Draws the page through the matrix onto the device. The page content
    // is drawn by the page drawing; a page without it draws nothing.
    virtual int Draw(CDrawDevice* device, const CFloatMatrix& matrix, void* animation, IXEKDrawCancel* cancel);
    // Changes not yet saved, beside the companion's modified state.
    uint32_t unsavedChanges = 0;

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
    uint32_t m_index = 0;
};
