// The Forms part of a book: its forms (named data sets whose data parts
// hold the values the controls show) and the named control styles.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/IdObject.h"

// Forms renamed by a merge of two documents: old form name to new, compared
// exactly. Copied controls rename the form of their Binding through it.
struct XEKFormRename {
    std::map<std::wstring, std::wstring> names;
};

class CXEKForm final : public CXEKIdObject {
public:
    // The form's data parts join its tree and context.
    int SetParent(CXEKNode* parent) override
    {
        return XEKSetParentEmbedding(this, parent, {&dataSchema, &defaultFormData, &formData});
    }
    // End hook: 1141 for an empty Name, a location code for a Name holding
    // a slash or backslash (the form's data parts are named after it).
    int FinishLoad();

    CWideString name;
    CXEKPartRef dataSchema;
    CXEKPartRef defaultFormData;
    CXEKPartRef formData;
};

class CXEKControlStyle final : public CXEKNode {
public:
    ~CXEKControlStyle() override;
    int GetTypeCode() const override { return 27; }

    CWideString name;
    CXEKTextAppearance* border = nullptr;
    CXEKControlAppearance* background = nullptr;
    CXEKTextAppearance* uiBorder = nullptr;
    CXEKControlAppearance* uiBackground = nullptr;
    CXEKControlTextStyle* textStyle = nullptr;
};

class CXEKForms final : public CXEKNode {
public:
    // The Forms part of the owner's document, by its package path.
    CXEKForms(CXEKNode* owner, const wchar_t* partName);
    ~CXEKForms() override;
    int GetTypeCode() const override { return 29; }

    // Binds the part once: 0 (also when loaded before, and when forms or
    // styles were reported); 1140 when it holds no form; 5 for an empty part
    // name; a location code without a context or schema or when the part
    // cannot be read. Forms and styles are then indexed by name: 1141 for
    // a form without Name, 1146 and 1152 for a Name taken before (the first
    // keeps it), 1150 for a style without Name.
    int LoadPart(CXEKNode* resources = nullptr);

    const CWideString& GetPartName() const { return m_partName; }
    int GetFormCount() const { return form != nullptr ? static_cast<int>(form->size()) : 0; }
    int GetControlStyleCount() const { return controlStyle != nullptr ? static_cast<int>(controlStyle->size()) : 0; }
    // Exact lookups; null for a null or empty name.
    CXEKForm* FindFormByName(const wchar_t* name) const;
    CXEKControlStyle* FindControlStyle(const wchar_t* name) const;

    std::vector<CXEKForm*>* form = nullptr;
    std::vector<CXEKControlStyle*>* controlStyle = nullptr;

private:
    int Index();

    CWideString m_partName;
    std::map<std::wstring, CXEKForm*> m_formsByName;
    std::map<std::wstring, CXEKControlStyle*> m_stylesByName;
};
