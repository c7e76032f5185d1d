#include "Engine/VELM/PageContent/Node.h"

#include "Engine/Base/EngineResult.h"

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
