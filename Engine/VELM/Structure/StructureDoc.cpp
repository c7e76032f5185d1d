#include "Engine/VELM/Structure/StructureDoc.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Structure/Story.h"

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kStoryNoContext = EngineResult::Location(kFile, 201);
constexpr int kStoryNoSchema = EngineResult::Location(kFile, 202);
constexpr int kStoryParseFailed = EngineResult::Location(kFile, 203);

} // namespace

int CXEKStructureDocElement::Reload() { return 0; }

CXEKStructureDoc::CXEKStructureDoc() = default;

CXEKStructureDoc::~CXEKStructureDoc() { XEKDeleteOwnedList(story); }

CXEKStructureDocElement* CXEKStructureDoc::EnsureElement()
{
    if (m_element == nullptr)
        m_element.reset(new (std::nothrow) CXEKStructureDocElement());
    return m_element.get();
}

int CXEKStructureDoc::UnloadContent(int) { return 0; }

int CXEKStructureDoc::AddParagraph(CXEKStructItem* paragraph)
{
    try {
        m_paragraphs.push_back(paragraph);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKStructureDoc::LoadStory(const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    // Paragraphs join the structure document of their context as they end.
    if (context != nullptr)
        context->SetStructureDoc(this);
    const int result = XEKLoadPart(context, partName, &CXEKSchemaSet::GetStorySchema, this,
                                   {kStoryNoContext, kStoryNoSchema, kStoryParseFailed});
    // A paragraph joins the list as it ends, but a section that then fails
    // its own checks is dropped with its paragraphs: the list keeps exactly
    // the paragraphs the story holds.
    m_paragraphs.clear();
    XEKCollectParagraphs(story, m_paragraphs);
    return result;
}
