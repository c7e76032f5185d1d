/*
 * Holds a path as compact text or as a list of operations, and checks at the end of loading that
 * one of them is usable before the unit registers its id.
 */
#include "Engine/VELM/PageContent/PathUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kNoData = 1060;
constexpr int kNoStart = 1061;

} // namespace

CXEKPathUnit::~CXEKPathUnit() { XEKDeleteOwnedList(operations); }

// Keeps one byte per character: anything from 0x80 up becomes '?'. Null or empty text just clears
// the data.
void CXEKPathUnit::SetAbbreviatedDataText(const wchar_t* text)
{
    abbreviatedData.clear();
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
        abbreviatedData.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
}

// Requires exactly one start, at the front; stricter than FinishLoad, which also accepts a leading
// rectangle or ellipse.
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

int CXEKPathUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    if (!abbreviatedData.empty()) {
        // Compact text takes precedence, so operations loaded beside it are deleted.
        XEKDeleteOwnedList(operations);
        return RegisterId(collection);
    }
    if (operations == nullptr || operations->empty()) {
        XEKReportModelError(this, kNoData, nullptr, id, kXEKDiagError);
        return kNoData;
    }
    // Other segments continue from a current point, which a path that begins with them would lack.
    const int first = operations->front()->GetKind();
    if (first != CXEKPathOp::kStart && first != CXEKPathOp::kRect && first != CXEKPathOp::kEllipse) {
        XEKReportModelError(this, kNoStart, nullptr, id, kXEKDiagError);
        return kNoStart;
    }
    return RegisterId(collection);
}
