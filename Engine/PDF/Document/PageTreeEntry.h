// CDPKPageTreeEntry: the common base of pages and Pages nodes.
#pragma once

constexpr int kDPKTreeEntryPage = 0;
constexpr int kDPKTreeEntryNode = 1;

class CDPKPageTreeEntry {
public:
    CDPKPageTreeEntry() = default;
    CDPKPageTreeEntry(const CDPKPageTreeEntry&) = delete;
    CDPKPageTreeEntry& operator=(const CDPKPageTreeEntry&) = delete;
    // 0 for a page, 1 for a node.
    virtual int GetKind() const = 0;
    virtual ~CDPKPageTreeEntry() = default;
};
