/*
 * Each method takes the node's own mutex for one read or one change, so a single call is atomic
 * but a series of calls is not. Values and child lists leave as copies, and setters move their
 * argument in under the lock. The child list only grows, so an index below an earlier childCount
 * stays good.
 */
#include "Classes/Kit/Engines/EPUB/OutlineNode.h"

std::optional<std::u16string> OutlineNode::name() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_name;
}

void OutlineNode::setName(std::optional<std::u16string> v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_name = std::move(v);
}

int32_t OutlineNode::nPageNum() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_nPageNum;
}

void OutlineNode::setNPageNum(int32_t v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_nPageNum = v;
}

bool OutlineNode::isGroup() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_isGroup;
}

void OutlineNode::setIsGroup(bool v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_isGroup = v;
}

std::vector<std::shared_ptr<OutlineNode>> OutlineNode::children() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_children;
}

void OutlineNode::addChild(std::shared_ptr<OutlineNode> child)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_children.push_back(std::move(child));
}

std::shared_ptr<OutlineNode> OutlineNode::childAt(size_t i) const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    // The bound is tested under the same lock as the access, so a concurrent addChild cannot
    // reallocate the list between them.
    return i < m_children.size() ? m_children[i] : nullptr;
}

size_t OutlineNode::childCount() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_children.size();
}
