// The structure (reflow) document of a VELM book, as far as the document
// context drives it: its companion element reloads the sections after a
// structure change, and the document unloads its content on demand.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKSection;
class CXEKStructItem;

class CXEKStructureDocElement {
public:
    virtual ~CXEKStructureDocElement() = default;
    // Reloads the sections after a change; 0 or a status code.
    virtual int Reload();
};

class CXEKStructureDoc : public CXEKNode {
public:
    int GetTypeCode() const override { return 52; }
    CXEKStructureDoc();
    ~CXEKStructureDoc() override;
    CXEKStructureDoc(const CXEKStructureDoc&) = delete;
    CXEKStructureDoc& operator=(const CXEKStructureDoc&) = delete;

    // The companion element, made on first use; null without memory.
    virtual CXEKStructureDocElement* EnsureElement();
    // Mode 1: the style table and the content; mode 0: every section.
    virtual int UnloadContent(int mode);
    // Binds the story part onto the document, which becomes its context's
    // structure document: 0; 5 for an empty part name; a location code when
    // there is no context or schema or the part cannot be read.
    int LoadStory(const wchar_t* partName);

    // A paragraph of the story joins the list as the binding ends it; the
    // list does not own it. 0, or 8 without memory.
    int AddParagraph(CXEKStructItem* paragraph);
    const std::vector<CXEKStructItem*>& GetParagraphs() const { return m_paragraphs; }

    // Bound from the story part.
    CWideString styles;
    std::vector<CXEKSection*>* story = nullptr;

private:
    std::unique_ptr<CXEKStructureDocElement> m_element;
    std::vector<CXEKStructItem*> m_paragraphs;
};
