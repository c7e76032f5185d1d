#include "Engine/PDF/Annot/AnnotAppearance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/ByteStream.h"
#include "Engine/PDF/Resource/ResourceUseList.h"

namespace {

bool IsBlendingName(const CDPKValue& value) { return value.IsName() && std::strcmp(value.GetName(), "Normal") != 0; }

} // namespace

CDPKAnnotAppearance::CDPKAnnotAppearance(CDPKAnnotation* annotation, const CDPKValue& stream)
    : m_stream(stream), m_annotation(annotation)
{
    CDPKValue dict;
    DPKStreamDict(dict, m_stream);
    if (const CDPKDict* d = dict.GetDict(); d != nullptr) {
        CDPKValue resources;
        d->Get(resources, DPKNames::Resources);
        if (resources.IsDict())
            m_blend = UsesBlendMode(resources);
    }
}

bool CDPKAnnotAppearance::UsesBlendMode(const CDPKValue& resources)
{
    const CDPKDict* dict = resources.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue states;
    dict->Get(states, DPKNames::ExtGState);
    const CDPKDict* entries = states.GetDict();
    if (entries == nullptr)
        return false;
    for (int i = 0; i < entries->GetCount(); ++i) {
        CDPKValue state;
        entries->GetAt(state, i);
        const CDPKDict* gs = state.GetDict();
        if (gs == nullptr)
            continue;
        CDPKValue mode;
        gs->Get(mode, DPKNames::BM);
        if (IsBlendingName(mode))
            return true;
        if (const CDPKArray* modes = mode.GetArray(); modes != nullptr) {
            CDPKValue first;
            modes->GetAt(first, 0);
            if (IsBlendingName(first))
                return true;
        }
    }
    return false;
}

bool CDPKAnnotAppearance::FitMatrix(double matrix[6]) const
{
    CDPKValue dict;
    DPKStreamDict(dict, m_stream);
    const CDPKDict* d = dict.GetDict();
    if (d == nullptr || m_annotation == nullptr)
        return false;
    CDPKValue bboxValue;
    d->Get(bboxValue, DPKNames::BBox);
    const CDPKArray* bbox = bboxValue.GetArray();
    if (bbox == nullptr)
        return false;
    const double bx0 = bbox->GetNumberAt(0);
    const double by0 = bbox->GetNumberAt(1);
    const double bx1 = bbox->GetNumberAt(2);
    const double by1 = bbox->GetNumberAt(3);
    double m[6] = {1, 0, 0, 1, 0, 0};
    CDPKValue matrixValue;
    d->Get(matrixValue, DPKNames::Matrix);
    if (const CDPKArray* given = matrixValue.GetArray(); given != nullptr) {
        for (int i = 0; i < 6; ++i)
            m[i] = given->GetNumberAt(i);
    }
    // The box the BBox covers once the Matrix has moved it, whatever the
    // Matrix turns or skews; its lower-left corner then lands on the
    // rectangle's, so a BBox in page coordinates draws where it stands.
    double x0 = HUGE_VAL;
    double y0 = HUGE_VAL;
    double x1 = -HUGE_VAL;
    double y1 = -HUGE_VAL;
    for (const double x : {bx0, bx1}) {
        for (const double y : {by0, by1}) {
            const double tx = x * m[0] + y * m[2] + m[4];
            const double ty = x * m[1] + y * m[3] + m[5];
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    const DPKRect r = m_annotation->GetRect(nullptr);
    // An empty box would stretch without bound: such an appearance is not
    // drawn.
    if (!(x1 > x0) || !(y1 > y0))
        return false;
    const double sx = (r.right - r.left) / (x1 - x0);
    const double sy = (r.top - r.bottom) / (y1 - y0);
    matrix[0] = m[0] * sx;
    matrix[1] = m[1] * sy;
    matrix[2] = m[2] * sx;
    matrix[3] = m[3] * sy;
    matrix[4] = m[4] * sx + r.left - x0 * sx;
    matrix[5] = m[5] * sy + r.bottom - y0 * sy;
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(matrix[i]))
            return false;
    }
    return true;
}

int CDPKAnnotAppearance::Draw(IDPKRenderTarget* target, CDPKResourceUseList* node, CDPKGState* state,
                              CDPKParser* document, CDPKResourceCache* cache, CDPKResources* parentResources,
                              CDPKDisplayList* displayList, CDPKGraphicsList* graphicsList) const
{
    double matrix[6];
    // Only whether the data decode is asked here: the stream comes with the
    // caller's one reference, given back at once.
    CDPKByteStream* data = m_stream.IsStream() ? DPKOpenStreamData(m_stream) : nullptr;
    const bool readable = data != nullptr;
    if (data != nullptr)
        data->Release();
    if (!readable || !FitMatrix(matrix) || state == nullptr) {
        delete state;
        return 0;
    }

    state->RestoreBaseMatrix();
    state->ConcatMatrix(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    CDPKContentInterpreter::NestedRun run;
    run.target = target;
    run.document = document;
    run.content = &m_stream;
    run.state = state;
    run.cache = cache;
    run.resources = parentResources;
    run.mode = cache != nullptr ? DPK_MODE_RECORD : DPK_MODE_RENDER;
    if (cache != nullptr) {
        run.displayList = displayList;
        run.graphicsList = graphicsList;
    }
    run.list = node;
    run.itemsToTarget = true;
    CDPKContentInterpreter::RunNested(run);
    delete state;
    return 1;
}
