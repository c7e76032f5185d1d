// Page content built in code for the tests of page objects, layers and
// their iteration: a resource part of test units and a layer of page blocks
// whose page objects name them.
#pragma once

#include <memory>
#include <vector>

#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmTestUnit.h"

struct VelmPageScene {
    VelmPageScene() : res(nullptr, L"/Doc_0/Pages/Page_0/Res.xml") {}

    CTestRectUnit* AddUnit(int32_t id, double l, double t, double r, double b, uint32_t color = 0xFF000000,
                           int kind = kXEKKindPath)
    {
        auto* unit = new CTestRectUnit(id, l, t, r, b, color, kind);
        res.EnsureElement()->AddResource(unit, 1, nullptr);
        return unit;
    }

    static CXEKPageObject* MakeObject(int32_t id, int32_t baseRef, const CFloatMatrix& ctm = CFloatMatrix())
    {
        auto* object = new CXEKPageObject();
        object->id = id;
        object->baseRef = baseRef;
        object->ctm = ctm;
        return object;
    }

    // A block (appended to the layer, or into a parent block) owning items.
    CXEKPageBlock* AddBlock(CXEKPageBlock* parent = nullptr)
    {
        auto* block = new CXEKPageBlock();
        if (parent == nullptr) {
            if (layer.pageBlock == nullptr)
                layer.pageBlock = new std::vector<CXEKPageBlock*>();
            layer.pageBlock->push_back(block);
            block->SetParent(&layer);
        } else {
            Items(parent).push_back(block);
            block->SetParent(parent);
        }
        return block;
    }

    static CXEKPageObject* Place(CXEKPageBlock* block, CXEKPageObject* object)
    {
        Items(block).push_back(object);
        object->SetParent(block);
        return object;
    }

    static std::vector<CXEKNode*>& Items(CXEKPageBlock* block)
    {
        if (block->items == nullptr)
            block->items = new std::vector<CXEKNode*>();
        return *block->items;
    }

    // A clip of one area showing the unit under the matrix.
    static CXEKPageAreaList* AddClip(CXEKPageObject* object, int32_t unitId, const CFloatMatrix& ctm = CFloatMatrix())
    {
        CXEKPageAreaList* clip = object->EnsureElement()->AddClip();
        clip->area = new std::vector<XEKClipArea>(1);
        (*clip->area)[0].pageObject = unitId;
        (*clip->area)[0].ctm = ctm;
        return clip;
    }

    void Resolve() { layer.ResolveObjects(&res); }

    CXEKResourcePart res;
    CXEKLayer layer;
};
