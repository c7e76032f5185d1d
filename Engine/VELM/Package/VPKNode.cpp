/*
 * Holds a package's folders and parts as a tree of named nodes. Each node owns its children in
 * m_children, in the order they were added, and finds them by name through m_index, which has
 * plain pointers to the same nodes; adding and removing must keep the two in step. Enumeration
 * runs on one cursor per node, so two walks over the same node disturb each other, and adding or
 * removing a child ends a walk.
 */
#include "Engine/VELM/Package/VPKNode.h"

#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;

CVPKNode::CVPKNode(const CWideString& name, CVPKNode* parent, bool isFolder)
    : m_name(name), m_parent(parent), m_isFolder(isFolder)
{
}

CVPKNode::~CVPKNode() = default;

IVPKNode* CVPKNode::GetFirstChild()
{
    if (m_children.empty())
        return nullptr;
    m_cursor = 0;
    return m_children[0].get();
}

IVPKNode* CVPKNode::GetNextChild()
{
    // Once past the last child the cursor stays there, and further calls keep returning null until
    // GetFirstChild starts again.
    if (m_cursor >= m_children.size())
        return nullptr;
    ++m_cursor;
    return m_cursor < m_children.size() ? m_children[m_cursor].get() : nullptr;
}

IVPKNode* CVPKNode::FindChild(const CWideString& name) const
{
    const auto it = m_index.find(name.GetString());
    return it == m_index.end() ? nullptr : it->second;
}

// Returns the child already there, of whichever kind, with existed set; the caller checks the
// kind. Null means the child could not be made.
CVPKNode* CVPKNode::AddChild(const CWideString& name, bool isFolder, bool* existed)
{
    m_cursor = m_children.size();
    const auto it = m_index.find(name.GetString());
    if (it != m_index.end()) {
        *existed = true;
        return it->second;
    }
    *existed = false;
    try {
        std::unique_ptr<CVPKNode> child(new CVPKNode(name, this, isFolder));
        // A name that came out with another length than asked for is treated like a failed
        // allocation.
        if (child->m_name.GetLength() != name.GetLength())
            return nullptr;
        CVPKNode* raw = child.get();
        m_children.push_back(std::move(child));
        try {
            m_index.emplace(raw->m_name.GetString(), raw);
        } catch (...) {
            // Without its index entry the child could not be found by name, so it is taken out
            // again and destroyed.
            m_children.pop_back();
            throw;
        }
        m_cursor = m_children.size();
        return raw;
    } catch (...) {
        return nullptr;
    }
}

int CVPKNode::AddPart(const CWideString& name, IVPKNode** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (name.IsEmpty())
        return VPKResult::kBadNodeName;
    bool existed = false;
    CVPKNode* child = AddChild(name, false, &existed);
    if (child == nullptr)
        return kOutOfMemory;
    // Adding a part that exists succeeds and gives the existing node, but a folder can't stand in
    // for a part.
    if (existed && child->m_isFolder)
        return VPKResult::kBadNodeName;
    if (out != nullptr)
        *out = child;
    return kOk;
}

int CVPKNode::AddFolder(const CWideString& name, IVPKNode** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (name.IsEmpty())
        return VPKResult::kBadNodeName;
    bool existed = false;
    CVPKNode* child = AddChild(name, true, &existed);
    if (child == nullptr)
        return kOutOfMemory;
    if (out != nullptr)
        *out = child;
    return kOk;
}

// Removing a name that isn't there succeeds. Otherwise the child is destroyed with everything
// below it, and pointers into that subtree become invalid.
int CVPKNode::RemoveChild(const CWideString& name)
{
    if (name.IsEmpty())
        return VPKResult::kCannotRemoveNode;
    m_cursor = m_children.size();
    const auto it = m_index.find(name.GetString());
    if (it == m_index.end())
        return kOk;
    CVPKNode* child = it->second;
    // Erased first, so the index never points to a destroyed child.
    m_index.erase(it);
    const auto owned = std::find_if(m_children.begin(), m_children.end(),
                                    [child](const std::unique_ptr<CVPKNode>& c) { return c.get() == child; });
    if (owned != m_children.end())
        m_children.erase(owned);
    m_cursor = m_children.size();
    return kOk;
}

void CVPKNode::GetPath(CWideString& out) const
{
    if (m_parent == nullptr) {
        out = L"/";
        return;
    }
    // Gathered from this node upwards, then read backwards. The root is left out: part "b" in
    // folder "a" gives "/a/b", and the folder itself "/a/".
    std::vector<const CVPKNode*> chain;
    for (const CVPKNode* node = this; node->m_parent != nullptr; node = node->m_parent)
        chain.push_back(node);
    CWideString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path.AppendChar(L'/');
        path.Append((*it)->m_name);
    }
    if (m_isFolder)
        path.AppendChar(L'/');
    out = path;
}
