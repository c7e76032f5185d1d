#include "Engine/VELM/PageContent/Node.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"

int CXEKNode::SetParent(CXEKNode* parent)
{
    if (parent == nullptr)
        return EngineResult::kFailed;
    m_parent = parent;
    m_context = parent->m_context;
    return EngineResult::kOk;
}

int CXEKNode::SetParentChecked(CXEKNode* parent)
{
    if (parent == nullptr)
        return EngineResult::kInvalidArgument;
    return SetParent(parent);
}

int CXEKNode::AttachDocument(CXEKNode* parent)
{
    if (parent == nullptr)
        return EngineResult::kFailed;
    m_context = parent->m_context;
    return EngineResult::kOk;
}

void XEKReportModelError(const CXEKNode* node, int code, const wchar_t* text, int integer, int level)
{
    CXEKDocContext* context = node != nullptr ? node->GetContext() : nullptr;
    if (context == nullptr)
        return;
    IXEKDiagLog& log = context->GetDiagLog();
    if (log.IsEnabled())
        log.Add(level, code, text, nullptr, integer);
}
