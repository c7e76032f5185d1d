#include "Engine/VELM/Structure/PieceStyle.h"

#include "Engine/Base/EngineResult.h"

CXEKPieceStyle::~CXEKPieceStyle()
{
    delete name;
    XEKDeleteOwnedList(font);
    delete text;
    delete background;
    delete margin;
}

int CXEKPieceStyle::FinishLoad()
{
    if (background != nullptr)
        background->bgImage.SetParent(this);
    return EngineResult::kOk;
}
