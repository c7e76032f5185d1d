// One entry of a table of contents as a small tree: its title, page and
// children. The PDF catalog keeps its outline in these nodes beside the
// entry dictionaries.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class OutlineNode {
public:
    OutlineNode() = default;
    OutlineNode(const OutlineNode&) = delete;
    OutlineNode& operator=(const OutlineNode&) = delete;

    // None until set.
    std::optional<std::u16string> name() const;
    void setName(std::optional<std::u16string> v);
    int32_t nPageNum() const;
    void setNPageNum(int32_t v);
    bool isGroup() const;
    void setIsGroup(bool v);
    // A copy of the child list, since a catalog thread may still be adding.
    std::vector<std::shared_ptr<OutlineNode>> children() const;
    void addChild(std::shared_ptr<OutlineNode> child);
    // Child i, or null outside the list.
    std::shared_ptr<OutlineNode> childAt(size_t i) const;
    size_t childCount() const;

private:
    mutable std::mutex m_guard;
    std::optional<std::u16string> m_name;
    int32_t m_nPageNum = 0;
    bool m_isGroup = false;
    std::vector<std::shared_ptr<OutlineNode>> m_children;
};
