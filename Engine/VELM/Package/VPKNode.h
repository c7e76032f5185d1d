// The folder-tree node of a package: owns its children, keeps them in
// insertion order and indexes them by name.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "Engine/VELM/Package/IVPKNode.h"

class CVPKNode : public IVPKNode {
public:
    CVPKNode(const CWideString& name, CVPKNode* parent, bool isFolder);
    ~CVPKNode() override;
    CVPKNode(const CVPKNode&) = delete;
    CVPKNode& operator=(const CVPKNode&) = delete;

    const CWideString& GetName() const override { return m_name; }
    bool HasChildren() const override { return !m_index.empty(); }
    bool IsRoot() const override { return m_parent == nullptr; }
    bool IsFolder() const override { return m_isFolder; }
    IVPKNode* GetParent() const override { return m_parent; }
    IVPKNode* GetFirstChild() override;
    IVPKNode* GetNextChild() override;
    IVPKNode* FindChild(const CWideString& name) const override;
    int AddPart(const CWideString& name, IVPKNode** out) override;
    int AddFolder(const CWideString& name, IVPKNode** out) override;
    int RemoveChild(const CWideString& name) override;
    void GetPath(CWideString& out) const override;

private:
    // Appends and indexes a new child; the existing child when the name is
    // taken (the new one is not made).
    CVPKNode* AddChild(const CWideString& name, bool isFolder, bool* existed);

    CWideString m_name;
    CVPKNode* m_parent;
    bool m_isFolder;
    std::vector<std::unique_ptr<CVPKNode>> m_children;
    std::map<const wchar_t*, CVPKNode*, WideCStrLess> m_index;
    size_t m_cursor = 0; // index into m_children; the size means "at the end"
};
