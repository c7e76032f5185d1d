// The two things the content interpreter needs of a page while it runs: the
// render cache that takes the painted items of a page-level run in batches
// (the page's content, then one batch per optional-content section), and the
// page's content, resources and geometry for RunPage. The page and its render
// cache implement them; tests implement them with small doubles.
#pragma once

#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKParser;
class CDPKResourceCache;

class IDPKRenderTarget {
public:
    // Opens a new batch named name (copied) of the batch kind and value;
    // 0 when it cannot be made.
    virtual int AddEntry(const char* name, int type, int value) = 0;
    // Adds copies of the items to the batch opened last: each object gains a
    // reference of the batch's own, each state passes to the batch.
    virtual void AddItems(const DPKPaintedItem* items, int count) = 0;

protected:
    ~IDPKRenderTarget() = default;
};

class IDPKContentPage {
public:
    virtual CDPKParser* GetParser() = 0;
    // The page's Contents value: a stream, an array of streams, or none.
    virtual void GetContents(CDPKValue& out) = 0;
    // The page's Resources dictionary, references resolved; none when absent.
    virtual void GetResources(CDPKValue& out) = 0;
    virtual CDPKResourceCache* GetResourceCache() = 0;
    virtual int GetRotation() = 0;
    // The box the page is drawn from, in default user space.
    virtual void GetRenderBox(DPKRect& box) = 0;
    // The page's render cache; null when it cannot be made.
    virtual IDPKRenderTarget* GetRenderCache() = 0;

protected:
    ~IDPKContentPage() = default;
};
