#include "Engine/VELM/PageContent/PathUnit.h"

#include "Engine/Base/EngineResult.h"

CXEKPathUnit::~CXEKPathUnit() { XEKDeleteOwnedList(operations); }

void CXEKPathUnit::SetAbbreviatedDataText(const wchar_t* text)
{
    abbreviatedData.clear();
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
        abbreviatedData.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
}

int CXEKPathUnit::FinishOperations()
{
    if (operations == nullptr || operations->empty() || operations->front()->GetKind() != CXEKPathOp::kStart)
        return EngineResult::kFailed;
    for (size_t i = 1; i < operations->size(); ++i) {
        if ((*operations)[i]->GetKind() == CXEKPathOp::kStart)
            return EngineResult::kFailed;
    }
    return EngineResult::kOk;
}
