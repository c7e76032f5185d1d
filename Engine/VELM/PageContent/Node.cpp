/*
 * Ties nodes into a tree with a shared document context and carries news of changes up through
 * their companions. A node copies its context from its parent, and a companion reaches the next
 * level through its owner's parent. The flags in XEKPartState keep repeated changes from being
 * reported again, and the modified flag goes along with the node's entry in the context's list.
 */
#include "Engine/VELM/PageContent/Node.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"

CXEKNode::~CXEKNode()
{
    // The node owns its companion, so a pointer to a companion is valid only while its node lives.
    delete m_companion;
    m_companion = nullptr;
}

int CXEKNode::SetParent(CXEKNode* parent)
{
    m_parent = parent;
    return AttachDocument(parent);
}

int CXEKNode::SetParentChecked(CXEKNode* parent)
{
    if (parent == nullptr)
        return EngineResult::kInvalidArgument;
    return SetParent(parent);
}

int CXEKNode::AttachDocument(CXEKNode* parent)
{
    // SetParent has stored the null parent by now, so detaching a node clears the link, keeps the
    // old context and returns kFailed.
    if (parent == nullptr)
        return EngineResult::kFailed;
    // Only this node gets the context; nodes already below it are not updated. A parent therefore
    // has to have its context before children are attached.
    m_context = parent->m_context;
    return EngineResult::kOk;
}

bool CXEKNode::IsModified() const { return m_companion != nullptr && m_companion->IsModified(); }

CXEKElement* CXEKElement::ParentElement() const
{
    CXEKNode* parent = m_owner != nullptr ? m_owner->GetParent() : nullptr;
    return parent != nullptr ? parent->GetElement() : nullptr;
}

void CXEKElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo*)
{
    m_owner->SetContext(context);
    SetModified();
}

void CXEKElement::NotifyChange(int kind)
{
    if (CXEKElement* parent = ParentElement())
        parent->OnChildChanged(m_owner, kind);
}

void CXEKElement::OnChildChanged(CXEKNode*, int kind)
{
    if (CXEKElement* parent = ParentElement())
        parent->OnChildChanged(m_owner, kind);
}

void CXEKElement::OnChildModified() { NotifyDocumentModified(); }

void CXEKElement::NotifyDocumentModified()
{
    if (CXEKElement* parent = ParentElement())
        parent->NotifyDocumentModified();
}

void CXEKElement::SetFlagOnce(XEKPartState& state) const
{
    if (state.touched == 0)
        state.touched = 1;
}

void CXEKElement::SetModifiedFlag(XEKPartState& state)
{
    // Only the first change goes through: later ones neither reach the parent from here nor add
    // the node to the context's list again.
    if (state.modified != 0)
        return;
    state.modified = 1;
    if (CXEKElement* parent = ParentElement())
        parent->OnChildModified();
    if (CXEKDocContext* context = m_owner->GetContext())
        context->AddModifiedNode(m_owner);
}

void CXEKElement::SetModifiedFlagAndNotify(XEKPartState& state)
{
    SetModifiedFlag(state);
    // Needed for later changes, which SetModifiedFlag stops at its flag; this call tells the
    // parent of every one.
    if (CXEKElement* parent = ParentElement())
        parent->OnChildModified();
}

void CXEKElement::SetNotifiedFlag(XEKPartState& state)
{
    if (state.notified != 0)
        return;
    state.notified = 1;
    if (CXEKElement* parent = ParentElement())
        parent->NotifyDocumentModified();
}

void CXEKElement::ClearModified(XEKPartState& state)
{
    if (state.modified == 0)
        return;
    // The whole state is replaced, so the touched and notified flags are reset along with the
    // modified one.
    state = XEKPartState();
    if (CXEKDocContext* context = m_owner->GetContext())
        context->RemoveModifiedNode(m_owner);
}

void CXEKElement::ForgetModified(const XEKPartState& state)
{
    // Takes the node off the context's list but leaves the flags as they are, unlike
    // ClearModified.
    if (state.modified == 0)
        return;
    if (CXEKDocContext* context = m_owner->GetContext())
        context->RemoveModifiedNode(m_owner);
}

void CXEKPartElement::Touch()
{
    SetFlagOnce(m_state);
    OnTouched();
}

void CXEKPartElement::NotifyChange(int) { SetModifiedFlag(m_state); }

void CXEKPartElement::OnChildChanged(CXEKNode*, int) { SetModifiedFlagAndNotify(m_state); }

int XEKSetParentEmbedding(CXEKNode* node, CXEKNode* parent, std::initializer_list<CXEKNode*> embedded)
{
    // The qualified call bypasses the virtual SetParent, since overrides call this function and
    // would recurse without end. It also comes first, so that the embedded nodes copy a context
    // that is already set.
    const int result = node->CXEKNode::SetParent(parent);
    for (CXEKNode* held : embedded)
        held->SetParent(node);
    return result;
}

void XEKReportModelError(const CXEKNode* node, int code, const wchar_t* text, int integer, int level)
{
    CXEKDocContext* context = node != nullptr ? node->GetContext() : nullptr;
    // The log belongs to the context, so an error on a node outside a document is dropped
    // silently.
    if (context == nullptr)
        return;
    IXEKDiagLog& log = context->GetDiagLog();
    if (log.IsEnabled())
        log.Add(level, code, text, nullptr, integer);
}
