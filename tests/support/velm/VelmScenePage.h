// A page built in memory for the tests and benchmarks of page drawing: the
// page's content of layers and page blocks, and a resource part of test
// units (rectangles) that becomes the page's resources when it is bound.
#pragma once

#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmTestUnit.h"

struct VelmScenePage {
    // A page of the given physical box, in document units.
    explicit VelmScenePage(const CDoubleRect& box = CDoubleRect(0, 0, 64, 64))
        : res(nullptr, L"/Doc_0/Pages/Page_0/Res.xml")
    {
        page.content = new CXEKPageContent();
        page.content->SetParent(&page);
        page.area.physicalBox = new CDoubleRect(box);
    }

    CTestRectUnit* AddUnit(int32_t id, double l, double t, double r, double b, uint32_t color = 0xFF000000)
    {
        auto* unit = new CTestRectUnit(id, l, t, r, b, color);
        res.EnsureElement()->AddResource(unit, 1, nullptr);
        return unit;
    }

    CXEKLayer* AddLayer()
    {
        if (page.content->layer == nullptr)
            page.content->layer = new std::vector<CXEKLayer*>();
        auto* layer = new CXEKLayer();
        page.content->layer->push_back(layer);
        layer->SetParent(page.content);
        return layer;
    }

    // A block appended to the layer.
    static CXEKPageBlock* AddBlock(CXEKLayer* layer)
    {
        if (layer->pageBlock == nullptr)
            layer->pageBlock = new std::vector<CXEKPageBlock*>();
        auto* block = new CXEKPageBlock();
        layer->pageBlock->push_back(block);
        block->SetParent(layer);
        return block;
    }

    // A page object showing the unit under the matrix, appended to the block.
    static CXEKPageObject* Place(CXEKPageBlock* block, int32_t id, int32_t unitId,
                                 const CFloatMatrix& ctm = CFloatMatrix())
    {
        auto* object = new CXEKPageObject();
        object->id = id;
        object->baseRef = unitId;
        object->ctm = ctm;
        if (block->items == nullptr)
            block->items = new std::vector<CXEKNode*>();
        block->items->push_back(object);
        object->SetParent(block);
        return object;
    }

    // Brings the page to level 2 with the units as its resources.
    void Bind()
    {
        CXEKResourceSet* set = page.GetResourceSet();
        if (set == nullptr)
            return;
        set->ownsParts = false;
        set->parts.push_back(&res);
        page.BindContent();
    }

    // Declared first: the page's resource set lists the part without
    // owning it, and goes first.
    CXEKResourcePart res;
    CXEKPage page;
};
