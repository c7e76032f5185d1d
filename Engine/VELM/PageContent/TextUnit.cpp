#include "Engine/VELM/PageContent/TextUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/ResourcePart.h"

XEKCGTransform::~XEKCGTransform()
{
    delete glyphs;
    XEKDeleteOwnedList(advancedPosition);
}

XEKTextCode::~XEKTextCode()
{
    delete charDistance;
    XEKDeleteOwnedList(items);
}

int XEKTextCode::InheritPosition(CXEKTextUnit* unit)
{
    if (unit == nullptr)
        return EngineResult::kFailed;
    if (unit->textCode != nullptr && !unit->textCode->empty()) {
        x = unit->textCode->back()->x;
        y = unit->textCode->back()->y;
    }
    return EngineResult::kOk;
}

int XEKTextCode::FinishLoad(CXEKTextUnit* unit)
{
    if (unit == nullptr)
        return EngineResult::kInvalidArgument;
    text = L"";
    if (items != nullptr) {
        for (const CXEKTextCodeItem* item : *items) {
            if (item->GetKind() == 0)
                text += static_cast<const CXEKStringValue*>(item)->text;
        }
    }
    return EngineResult::kOk;
}

CXEKTextUnit::~CXEKTextUnit()
{
    XEKDeleteOwnedList(cgTransform);
    XEKDeleteOwnedList(textCode);
}

int CXEKTextUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return RegisterId(collection);
}
