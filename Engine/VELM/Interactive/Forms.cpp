#include "Engine/VELM/Interactive/Forms.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kNameWithSeparator = EngineResult::Location(kFile, 210);
constexpr int kLoadNoContext = EngineResult::Location(kFile, 211);
constexpr int kLoadNoSchema = EngineResult::Location(kFile, 212);
constexpr int kLoadParseFailed = EngineResult::Location(kFile, 213);
constexpr int kNoForm = 1140;
constexpr int kFormWithoutName = 1141;
constexpr int kDuplicateFormName = 1146;
constexpr int kStyleWithoutName = 1150;
constexpr int kDuplicateStyleName = 1152;

} // namespace

int CXEKForm::FinishLoad()
{
    if (name.IsEmpty()) {
        XEKReportModelError(this, kFormWithoutName, nullptr, id);
        return kFormWithoutName;
    }
    if (name.FindChar(L'/', 0) >= 0 || name.FindChar(L'\\', 0) >= 0)
        return kNameWithSeparator;
    return EngineResult::kOk;
}

CXEKControlStyle::~CXEKControlStyle()
{
    delete border;
    delete background;
    delete uiBorder;
    delete uiBackground;
    delete textStyle;
}

CXEKForms::CXEKForms(CXEKNode* owner, const wchar_t* partName) : m_partName(partName != nullptr ? partName : L"")
{
    if (owner != nullptr)
        SetParent(owner);
}

CXEKForms::~CXEKForms()
{
    XEKDeleteOwnedList(form);
    XEKDeleteOwnedList(controlStyle);
}

int CXEKForms::LoadPart(CXEKNode* /*resources*/)
{
    if (form != nullptr)
        return EngineResult::kOk;
    if (m_partName.IsEmpty())
        return EngineResult::kInvalidArgument;
    const int result = XEKLoadPart(GetContext(), m_partName.GetString(), &CXEKSchemaSet::GetFormsSchema, this,
                                   {kLoadNoContext, kLoadNoSchema, kLoadParseFailed});
    if (result != EngineResult::kOk)
        return result;
    if (GetFormCount() == 0) {
        XEKReportModelError(this, kNoForm);
        return kNoForm;
    }
    return Index();
}

int CXEKForms::Index()
{
    m_formsByName.clear();
    m_stylesByName.clear();
    try {
        for (CXEKForm* entry : *form) {
            if (entry->name.IsEmpty()) {
                XEKReportModelError(this, kFormWithoutName, nullptr, entry->id);
                continue;
            }
            if (!m_formsByName.emplace(entry->name.GetString(), entry).second)
                XEKReportModelError(this, kDuplicateFormName, nullptr, entry->id);
        }
        if (controlStyle != nullptr) {
            for (CXEKControlStyle* style : *controlStyle) {
                if (style->name.IsEmpty()) {
                    XEKReportModelError(this, kStyleWithoutName);
                    continue;
                }
                if (!m_stylesByName.emplace(style->name.GetString(), style).second)
                    XEKReportModelError(this, kDuplicateStyleName, style->name.GetString());
            }
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

CXEKForm* CXEKForms::FindFormByName(const wchar_t* name) const
{
    if (name == nullptr || *name == 0)
        return nullptr;
    const auto found = m_formsByName.find(name);
    return found != m_formsByName.end() ? found->second : nullptr;
}

CXEKControlStyle* CXEKForms::FindControlStyle(const wchar_t* name) const
{
    if (name == nullptr || *name == 0)
        return nullptr;
    const auto found = m_stylesByName.find(name);
    return found != m_stylesByName.end() ? found->second : nullptr;
}
