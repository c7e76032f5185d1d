#include "Engine/VELM/Structure/StructureDoc.h"

#include <new>

int CXEKStructureDocElement::Reload() { return 0; }

CXEKStructureDoc::CXEKStructureDoc() = default;

CXEKStructureDoc::~CXEKStructureDoc() = default;

CXEKStructureDocElement* CXEKStructureDoc::EnsureElement()
{
    if (m_element == nullptr)
        m_element.reset(new (std::nothrow) CXEKStructureDocElement());
    return m_element.get();
}

int CXEKStructureDoc::UnloadContent(int) { return 0; }
