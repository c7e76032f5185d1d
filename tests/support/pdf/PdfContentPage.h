// The one-page double the content interpreter runs on: a page of 200 x 100
// with known resources and content from a string, and the render cache that
// takes its painted items. Header-only: the PDF test executables link the
// PDF library themselves.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "support/pdf/PdfDocumentDouble.h"

// One letter per item: p path, t text object, c save/restore recorder,
// i image, f form, P tiling pattern, s shading, ? anything else.
inline std::string DPKItemKinds(const std::vector<DPKPaintedItem>& items)
{
    std::string kinds;
    for (const DPKPaintedItem& item : items) {
        switch (item.object->GetKind()) {
        case kDPKResourcePath:
            kinds += 'p';
            break;
        case kDPKResourceFontText:
            kinds += 't';
            break;
        case kDPKResourceClipMask:
            kinds += 'c';
            break;
        case kDPKResourceImage:
            kinds += 'i';
            break;
        case kDPKResourceForm:
            kinds += 'f';
            break;
        case kDPKResourceTilingPattern:
            kinds += 'P';
            break;
        case kDPKResourceShading:
            kinds += 's';
            break;
        default:
            kinds += '?';
            break;
        }
    }
    return kinds;
}

// The same for a use list.
inline std::string DPKItemKinds(const CDPKResourceUseList& list)
{
    std::vector<DPKPaintedItem> items(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        list.GetAt(i, items[static_cast<size_t>(i)]);
    return DPKItemKinds(items);
}

// The render cache of the page: every batch with the kinds and states of
// its items.
class RenderTargetDouble final : public IDPKRenderTarget {
public:
    struct Batch {
        std::string name;
        std::vector<DPKPaintedItem> items;
    };
    ~RenderTargetDouble()
    {
        for (Batch& batch : batches)
            for (DPKPaintedItem& item : batch.items) {
                item.object->Release();
                delete item.state;
            }
    }
    int AddEntry(const char* name, int, int) override
    {
        batches.push_back({name, {}});
        return 1;
    }
    void AddItems(const DPKPaintedItem* items, int count) override
    {
        for (int i = 0; i < count; ++i) {
            items[i].object->AddRef();
            batches.back().items.push_back(items[i]);
        }
    }
    // The kinds of a batch's items (see DPKItemKinds).
    std::string Kinds(size_t batch) const { return DPKItemKinds(batches.at(batch).items); }
    std::vector<Batch> batches;
};

// One page: a media box of 200 x 100, known resources, content from a
// string.
class PageDouble final : public IDPKContentPage {
public:
    PageDouble(CPdfDocumentDouble& doc, CDPKValue contents, CDPKValue resources)
        : m_doc(doc), m_contents(std::move(contents)), m_resources(std::move(resources)), m_cache(&doc)
    {
    }
    CDPKParser* GetParser() override { return &m_doc; }
    void GetContents(CDPKValue& out) override { out = m_contents; }
    void GetResources(CDPKValue& out) override { out = m_resources; }
    CDPKResourceCache* GetResourceCache() override { return &m_cache; }
    int GetRotation() override { return 0; }
    void GetRenderBox(DPKRect& box) override { box = DPKRect{0, 100, 200, 0}; }
    IDPKRenderTarget* GetRenderCache() override { return &target; }
    RenderTargetDouble target;

private:
    CPdfDocumentDouble& m_doc;
    CDPKValue m_contents;
    CDPKValue m_resources;
    CDPKResourceCache m_cache;
};
