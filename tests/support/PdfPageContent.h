// A page of an opened document as the content interpreter runs it: its
// parser, Contents, Resources, rotation and visible box, and no render cache
// (the recording and graphics-only runs need none). Header-only, for tests
// and benchmarks that run real pages through the interpreter.
#pragma once

#include "Engine/PDF/Content/RenderTarget.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Document/PageAttributes.h"

class CPdfPageContent final : public IDPKContentPage {
public:
    explicit CPdfPageContent(CDPKPage* page) : m_page(page) {}
    // Makes the page ready; false when it has no interpretable content.
    bool Load() { return m_page != nullptr && m_page->EnsureAttributes() == 1 && m_page->Load() == 1; }
    CDPKParser* GetParser() override { return m_page->Parser(); }
    void GetContents(CDPKValue& out) override { out = m_page->Contents(); }
    void GetResources(CDPKValue& out) override { out = m_page->Resources(); }
    CDPKResourceCache* GetResourceCache() override { return m_page->SharedResources(); }
    int GetRotation() override { return m_page->GetRotation(); }
    void GetRenderBox(DPKRect& box) override
    {
        if (const CDPKPageAttributes* attributes = m_page->Attributes())
            box = attributes->VisibleBox();
    }
    IDPKRenderTarget* GetRenderCache() override { return nullptr; }

private:
    CDPKPage* m_page;
};
