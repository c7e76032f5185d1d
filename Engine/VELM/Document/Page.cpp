#include "Engine/VELM/Document/Page.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kLoadNoContext = Location(kFile, 10);
constexpr int kLoadNoSchema = Location(kFile, 11);
constexpr int kLoadParseFailed = Location(kFile, 12);

} // namespace

CXEKPage::CXEKPage(CXEKDoc* doc, uint32_t index, const wchar_t* path) : m_index(index)
{
    SetPath(path);
    if (doc != nullptr)
        SetParent(doc);
}

int CXEKPage::GetPageBox(int type, CDoubleRect* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    const CDoubleRect* boxes[] = {area.physicalBox, area.applicationBox, area.contentBox, area.bleedBox};
    if (type >= 0 && type < 4) {
        const CDoubleRect* box = boxes[type] != nullptr ? boxes[type] : area.physicalBox;
        if (box != nullptr) {
            *out = *box;
            return EngineResult::kOk;
        }
    }
    auto* doc = dynamic_cast<CXEKDoc*>(GetParent());
    if (doc == nullptr)
        return EngineResult::kFailed;
    __EK_BOX box;
    const int result = doc->GetPageArea(type, &box);
    *out = CDoubleRect(box.left, box.top, box.right, box.bottom);
    return result;
}

int CXEKPage::Draw(CDrawDevice*, const CFloatMatrix&, void*, IXEKDrawCancel*) { return EngineResult::kOk; }

CXEKPage::~CXEKPage()
{
    delete templateIDs;
    delete pageRes;
    delete content;
    delete actions;
    delete timeLine;
}

int CXEKPage::LoadContent()
{
    CXEKDocContext* context = GetContext();
    if (context == nullptr || m_path.IsEmpty())
        return kLoadNoContext;
    CXEKSchemaSet* set = context->GetSchemaSet();
    const CXEKElementDesc* root = set != nullptr ? set->GetPageSchema() : nullptr;
    if (root == nullptr)
        return kLoadNoSchema;
    context->GetDiagLog().SetLocation(m_path.GetString());
    CXEKSaxHandler handler(root, this, &context->GetDiagLog());
    const int result = context->ParsePartDefault(m_path.GetString(), &handler, static_cast<IXEKSaxUserData*>(&handler));
    return Propagate(result, kLoadParseFailed);
}
