// The runs of a form's content and of a tiling pattern's cell. Forms and
// patterns are drawable objects like the others and sit below the content
// interpreter; their runs drive the interpreter over the resources the
// object was made under, so they are defined here, beside it.
#include <memory>
#include <new>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// A run of content over the resources an object was made under, in their
// document and cache.
CDPKContentInterpreter::NestedRun NestedRunOver(CDPKResources& resources, const CDPKValue& content,
                                                const CDPKGState* state, int mode)
{
    CDPKContentInterpreter::NestedRun run;
    run.document = static_cast<CDPKParser*>(resources.GetDocument());
    run.content = &content;
    run.state = state;
    run.cache = resources.GetCache();
    run.resources = &resources;
    run.mode = mode;
    return run;
}

// The state a nested run starts from: a copy of the one the object is
// drawn under; null (nothing to run) without a stream, a state or resources,
// or without memory.
std::unique_ptr<CDPKGState> NestedStartState(const CDPKValue& content, const CDPKGState* state,
                                             const CDPKResources* resources)
{
    if (!content.IsStream() || state == nullptr || resources == nullptr)
        return nullptr;
    return std::unique_ptr<CDPKGState>(CDPKGState::CopyFrom(CDPKGState::Create(), state));
}

} // namespace

bool CDPKForm::Render(IDPKRenderTarget* owner, CDPKGState* parentState, CDPKDisplayList* displayList, int mode)
{
    // The painted items kept for a state hold no text: a run that collects
    // the text interprets the form again.
    if (parentState != nullptr && mode != DPK_MODE_TEXT_MARKED && m_useLists.count(parentState->GetSerial()) != 0)
        return true;
    CDPKResources* resources = GetResources();
    std::unique_ptr<CDPKGState> state = NestedStartState(m_source, parentState, resources);
    if (state == nullptr)
        return false;
    state->ConcatMatrix(m_matrix.a, m_matrix.b, m_matrix.c, m_matrix.d, m_matrix.e, m_matrix.f);
    // Patterns used in the form lie in the form's space.
    state->baseMatrix = state->ctm;
    // Drawn as a group, the form applies the alphas, the blend mode and the
    // soft mask once to the whole group: its content must not apply them a
    // second time to each item.
    if (DrawsAsGroup(*parentState, m_group != nullptr, false, m_knockout)) {
        state->fillAlpha = 1.0;
        state->strokeAlpha = 1.0;
        state->blendMode = 0;
        DPKReleaseSoftMask(state->softMask);
        state->softMask = nullptr;
    }
    state->styleChanged = 1;
    CDPKContentInterpreter::NestedRun run = NestedRunOver(*resources, m_source, state.get(), mode);
    run.target = owner;
    // A recorded form keeps its items in its own display list, with the
    // painted paths its recording run needs beside it.
    CDPKGraphicsList graphics;
    if (displayList != nullptr) {
        run.displayList = displayList;
        run.graphicsList = &graphics;
    }
    UseListPtr list(new (std::nothrow) CDPKResourceUseList);
    run.list = list.get();
    // A form reached again from its own content is not entered again.
    const int items = CDPKContentInterpreter::RunNested(run);
    if (items < 0)
        return false;
    parentState->styleChanged = 1;
    if (items == 0)
        m_drawState = kDrawsNothing;
    if (list != nullptr) {
        try {
            m_useLists.emplace(parentState->GetSerial(), std::move(list));
        } catch (const std::bad_alloc&) {
        }
    }
    SetFlags(kRendered);
    return true;
}

bool CDPKTilingPattern::Record(CDPKResourceUseList* list, CDPKGState* state, const CDPKValue* collector)
{
    CDPKResources* resources = GetResources();
    // The cell is drawn in pattern space: the pattern's matrix and the
    // state's CTM come in when the cell is painted.
    std::unique_ptr<CDPKGState> cellState = NestedStartState(m_source, state, resources);
    if (cellState == nullptr)
        return false;
    cellState->SetCTM(1, 0, 0, 1, 0, 0);
    cellState->patternCell = 1;
    cellState->styleChanged = 1;
    CDPKContentInterpreter::NestedRun run =
        NestedRunOver(*resources, m_source, cellState.get(), collector != nullptr ? DPK_MODE_RECORD : DPK_MODE_RENDER);
    run.list = list;
    // A cell that selects its own pattern is not recorded again inside
    // itself.
    return CDPKContentInterpreter::RunNested(run) >= 0;
}
