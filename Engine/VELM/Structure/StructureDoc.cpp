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

int CXEKStructureDoc::LoadStory(const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kStoryNoContext;
    CXEKSchemaSet* set = context->GetSchemaSet();
    const CXEKElementDesc* root = set != nullptr ? set->GetStorySchema() : nullptr;
    if (root == nullptr)
        return kStoryNoSchema;
    // Paragraphs join the structure document of their context as they end.
    context->SetStructureDoc(this);
    return EngineResult::Propagate(XEKBindPart(context, partName, root, this), kStoryParseFailed);
}
