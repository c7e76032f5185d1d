// Draws painted items the way the page renderer does: a form runs for the
// item's state, then its own items are drawn between its two Draw calls;
// images are decoded; every other object draws itself. Header-only: the PDF test executables
// link the PDF library themselves.
#pragma once

#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

inline void PaintItems(IPDFDrawDevice& device, CDrawCanvas* canvas, const std::vector<DPKPaintedItem>& items,
                       const DPKMatrix& matrix, int depth = 0)
{
    for (const DPKPaintedItem& item : items) {
        if (item.object == nullptr)
            continue;
        // Page-level images were only sized; they are decoded to be drawn.
        if (item.object->GetKind() == kDPKResourceImage && !static_cast<CDPKImage*>(item.object)->Load(2))
            continue;
        if (item.object->GetKind() != kDPKResourceForm) {
            item.object->Draw(&device, canvas, matrix, nullptr, 4, item.state, nullptr, nullptr);
            continue;
        }
        auto* form = static_cast<CDPKForm*>(item.object);
        if (depth > CDPKContentInterpreter::kMaxNestedRuns || !form->Render(nullptr, item.state, nullptr, 0))
            continue;
        std::vector<DPKPaintedItem> inner;
        if (const CDPKResourceUseList* list = form->FindUseList(item.state))
            for (int i = 0; i < list->Count(); ++i) {
                DPKPaintedItem one;
                list->GetAt(i, one);
                inner.push_back(one);
            }
        form->Draw(&device, canvas, matrix, nullptr, 4, item.state, nullptr, nullptr);
        PaintItems(device, canvas, inner, matrix, depth + 1);
        form->Draw(&device, canvas, matrix, nullptr, 4, item.state, nullptr, nullptr);
    }
}
