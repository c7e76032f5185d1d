// The structure (reflow) document of a VELM book, as far as the document
// context drives it: its companion element reloads the sections after a
// structure change, and the document unloads its content on demand.
#pragma once

#include <memory>

class CXEKStructureDocElement {
public:
    virtual ~CXEKStructureDocElement() = default;
    // Reloads the sections after a change; 0 or a status code.
    virtual int Reload();
};

class CXEKStructureDoc {
public:
    CXEKStructureDoc();
    virtual ~CXEKStructureDoc();
    CXEKStructureDoc(const CXEKStructureDoc&) = delete;
    CXEKStructureDoc& operator=(const CXEKStructureDoc&) = delete;

    // The companion element, made on first use; null without memory.
    virtual CXEKStructureDocElement* EnsureElement();
    // Mode 1: the style table and the content; mode 0: every section.
    virtual int UnloadContent(int mode);

private:
    std::unique_ptr<CXEKStructureDocElement> m_element;
};
