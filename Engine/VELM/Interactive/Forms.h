// The Forms part of a book: its forms (named data sets whose data parts
// hold the values the controls show) and the named control styles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/FormData.h"
#include "Engine/VELM/Interactive/IXEKFormFields.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"

class CXEKForms;
class CXEKFormElement;
class CXEKFormsElement;
class CXEKControlStyleElement;
class CXEKResourceContainer;
class CXMLWriter;
class IEosStream;

// Names a merge of two documents changed, old name to new, compared
// exactly: forms first (copied controls rename the form of their Binding
// through it), then control styles.
struct XEKFormRename {
    std::map<std::wstring, std::wstring> names;
    std::map<std::wstring, std::wstring> styles;
};

class CXEKForm final : public CXEKIdObject {
public:
    static constexpr int kInterfaceId = 38;
    static constexpr int kEditorInterfaceId = 117;

    ~CXEKForm() override;
    // The form's data parts join its tree and context.
    int SetParent(CXEKNode* parent) override
    {
        return XEKSetParentEmbedding(this, parent, {&dataSchema, &defaultFormData, &formData});
    }
    CXEKElement* GetElement() override;
    CXEKFormElement* EnsureElement();
    // 0, 22 and 38 the form, 117 its companion (made on demand); others as
    // every ID object.
    void* QueryInterface(int interfaceId) override;

    // 1141 (logged) for an empty Name, a location code for a Name holding a
    // slash or backslash (the form's data parts are named after it); 0.
    int ValidateName();
    // End hook: a form with an empty Name is dropped; one whose Name holds
    // a separator stays, so the book keeps it, and its save is refused.
    int FinishLoad();

    const wchar_t* GetName() const { return name.GetStringOrNull(); }
    // The data part's bytes as stored in the package (not the holder's
    // edited document): 0, 1 without a holder, or the read's code. Free
    // them with ReleaseBuffer.
    int GetFormDataBuffer(XEKFileData* out);
    int GetDefaultFormDataBuffer(XEKFileData* out);
    static int ReleaseBuffer(XEKFileData* data);
    // Gives the form an empty current-data holder when it has none, and a
    // new part name for it when its FormData path is empty (created is
    // then true): 0, or 8.
    int CreateFormData(bool* created);

    CXEKFormData* GetFormData() const { return formDataHolder.get(); }
    CXEKFormData* GetDefaultFormData() const { return defaultFormDataHolder.get(); }

    CWideString name;
    CXEKPartRef dataSchema;
    CXEKPartRef defaultFormData;
    CXEKPartRef formData;
    std::unique_ptr<CXEKFormData> formDataHolder;
    std::unique_ptr<CXEKFormData> defaultFormDataHolder;

private:
    int ReadDataPart(const CXEKFormData* holder, CXEKPartRef& part, XEKFileData* out);
};

// The form's editing and its element. Every change marks the form modified,
// so the Forms part is written again.
class CXEKFormElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;

    // 22 and 38 the form, 117 this companion; others as every ID object.
    void* QueryInterface(int interfaceId) override;

    // The attributes and children of a "Form" element WriteForms opened,
    // saving the changed data parts on the way: 0 or a status code.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);
    // Null empties the Name.
    void SetName(const wchar_t* text);
    // The caller's bytes become the current or the initial data.
    int SetFormData(const uint8_t* buffer, int length);
    int SetDefaultFormData(const uint8_t* buffer, int length);
    // Sets one field of the current data, making the data (and its part
    // name) when missing: 0, 20630392 when the path cannot be set, 8.
    int SetFieldValue(const CWideString& path, const CWideString& value);
    int SetFieldValue(const wchar_t* path, const wchar_t* value);
    // A form without initial data gets an empty, changed holder, and a part
    // name when it has none; nothing for a form without Name. 0 or 8.
    int EnsureDefaultFormData();
    // The other form's stored data parts become this form's data.
    int CopyFrom(CXEKForm& other);
    // Removes both data parts from the package and frees both holders.
    void ReleaseDataParts();

    // The part namer's name for a data part of the form, placed in the
    // Forms part's folder when the namer gives a relative one.
    int NewDataPartName(bool isDefault, CWideString& out) const;

private:
    CXEKForm& Form() const { return *static_cast<CXEKForm*>(m_owner); }
};

class CXEKControlStyle final : public CXEKNode {
public:
    static constexpr int kInterfaceId = 31;
    static constexpr int kEditorInterfaceId = 111;
    static constexpr int kFile = EngineResult::LocationFile::kXEKControlStyle;
    static constexpr int kBackgroundUnresolved = EngineResult::Location(kFile, 67);
    static constexpr int kUIBackgroundUnresolved = EngineResult::Location(kFile, 68);

    ~CXEKControlStyle() override;
    int GetTypeCode() const override { return 27; }
    CXEKElement* GetElement() override;
    CXEKControlStyleElement* EnsureElement();
    // 0 and 31 the style, 111 its companion (made on demand); others null.
    void* QueryInterface(int interfaceId);

    // Null when empty.
    const wchar_t* GetName() const { return name.GetStringOrNull(); }
    CXEKTextAppearance* GetBorder() const { return border; }
    CXEKTextAppearance* GetUIBorder() const { return uiBorder; }
    // 0, or 1 without the member or its colour (out untouched).
    int GetBackgroundColor(XEKARGBValue* out) const { return XEKGetFillColor(background, out); }
    int GetUIBackgroundColor(XEKARGBValue* out) const { return XEKGetFillColor(uiBackground, out); }
    int GetTextStyle(XEKTextStyleInfo* out) const { return XEKGetTextStyleInfo(textStyle, out); }

    // Every missing member with its defaults: 0, or 8 (what was made stays).
    int FillDefaults();
    // Looks up the Image and Shading IDs of both backgrounds through the
    // resources and their parents: 0, or the code of the first background
    // that names a resource not there (the objects found are kept).
    int ResolveBackgrounds(const CXEKResourceContainer* resources);

    CWideString name;
    CXEKTextAppearance* border = nullptr;
    CXEKControlAppearance* background = nullptr;
    CXEKTextAppearance* uiBorder = nullptr;
    CXEKControlAppearance* uiBackground = nullptr;
    CXEKControlTextStyle* textStyle = nullptr;
};

class CXEKControlStyleElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKControlRecordsWrite;
    static constexpr int kWriteName = EngineResult::Location(kFile, 70);
    static constexpr int kNoBorder = EngineResult::Location(kFile, 72);
    static constexpr int kWriteBorder = EngineResult::Location(kFile, 73);
    static constexpr int kNoBackground = EngineResult::Location(kFile, 75);
    static constexpr int kWriteBackground = EngineResult::Location(kFile, 76);
    static constexpr int kNoUIBorder = EngineResult::Location(kFile, 78);
    static constexpr int kWriteUIBorder = EngineResult::Location(kFile, 79);
    static constexpr int kNoUIBackground = EngineResult::Location(kFile, 81);
    static constexpr int kWriteUIBackground = EngineResult::Location(kFile, 82);
    static constexpr int kNoTextStyle = EngineResult::Location(kFile, 84);
    static constexpr int kWriteTextStyle = EngineResult::Location(kFile, 85);
    static constexpr int kNoName = 1150;

    using CXEKElement::CXEKElement;

    // A style moved into a document of another scale keeps its text the
    // same size on the page.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 111 this companion, 31 the style; others as the style's.
    void* QueryInterface(int interfaceId);
    // Null empties the Name.
    void SetName(const wchar_t* text);
    // The attributes and children of a "ControlStyle" element.
    int Save(CXMLWriter* writer);

private:
    CXEKControlStyle& Style() const { return *static_cast<CXEKControlStyle*>(m_owner); }
};

class CXEKForms final : public CXEKNode, public IXEKFormFields {
public:
    static constexpr int kInterfaceId = 40;
    static constexpr int kEditorInterfaceId = 119;

    // The Forms part of the owner's document, by its package path.
    CXEKForms(CXEKNode* owner, const wchar_t* partName);
    ~CXEKForms() override;
    int GetTypeCode() const override { return 29; }
    CXEKElement* GetElement() override;
    CXEKFormsElement* EnsureElement();
    // 0 and 40 the part, 119 its companion (made on demand); others null.
    void* QueryInterface(int interfaceId);
    // A new, empty Forms part for the document, named "Forms.xml" in its
    // folder by the part namer; null out of memory or without a name.
    static CXEKForms* CreateForDocument(CXEKNode* document, const CWideString& folder);

    // Binds the part once: 0 (also when loaded before, and when forms or
    // styles were reported); 1140 when it holds no form; a location code
    // for an empty part name, without a context or schema or when the part
    // cannot be read. Forms and styles are then indexed by name and the
    // data parts of the forms loaded.
    int LoadPart(const CXEKResourceContainer* resources = nullptr);
    // Writes the part (and the changed data parts) into the target package
    // of a profile 16, version 0x101 or later save: 0, 23 or 22 for other
    // packages, or a location code.
    int SavePart(int32_t profile, int32_t version);
    // The other part's forms (with their data) and styles join this part,
    // renamed "Name-1", "Name-2"... where their names are taken; renames go
    // into the record. The other part keeps its forms but gives up its
    // styles.
    int MergeFrom(CXEKForms* other, XEKFormRename* rename);

    const CWideString& GetPartName() const { return m_partName; }
    int GetFormCount() const { return form != nullptr ? static_cast<int>(form->size()) : 0; }
    int GetControlStyleCount() const { return controlStyle != nullptr ? static_cast<int>(controlStyle->size()) : 0; }
    // Null for an index out of range.
    CXEKForm* GetForm(int index) const;
    CXEKControlStyle* GetControlStyle(int index) const;
    // -1 when absent.
    int IndexOfForm(const CXEKForm* entry) const;
    // Exact lookups; null for a null or empty name.
    CXEKForm* FindFormByName(const wchar_t* name) const;
    CXEKControlStyle* FindControlStyle(const wchar_t* name) const;
    // "form:field path" split at the first colon (neither first nor last):
    // the form, or null; the field path is given back also when the form
    // is not found.
    CXEKForm* FindForm(const wchar_t* qualifiedName, CWideString* fieldPath) const;
    // As FindForm, the field path pointing into the caller's text.
    CXEKForm* FindFormOfField(const wchar_t* qualifiedName, const wchar_t** fieldPath) const;
    // The field's text in the form's current data: 0; 1 without the form,
    // its current data or the path; 4 for an empty path.
    int GetFieldValue(const wchar_t* qualifiedName, CWideString& out) const;
    // As GetFieldValue, handing out the part's result text, which the next
    // call overwrites (null for an empty text); 20620296 for a field that
    // is not there.
    int GetFieldText(const wchar_t* qualifiedName, const wchar_t** text) override;
    // The companion's SetFieldValue.
    int SetFieldValue(const wchar_t* qualifiedName, const wchar_t* text) override;

    // Lists and maps as the companion's edits keep them.
    void EnterForm(CXEKForm* entry);
    void EnterStyle(CXEKControlStyle* style);
    bool OwnsStyles() const { return m_ownsStyles != 0; }

    std::vector<CXEKForm*>* form = nullptr;
    std::vector<CXEKControlStyle*>* controlStyle = nullptr;

private:
    friend class CXEKFormsElement;
    int Index(const CXEKResourceContainer* resources);
    // which 0 the current data, 1 the initial data.
    int LoadFormDataPart(CXEKForm& entry, int which);
    int MergeForm(CXEKForm& other, XEKFormRename* rename);
    int MergeControlStyle(CXEKControlStyle* other, XEKFormRename* rename);

    // Hash of a name by its view, so that keys are found without a copy.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view name) const noexcept { return std::hash<std::wstring_view>{}(name); }
    };

    CWideString m_partName;
    // Looked up by views of the caller's text, without a copy: every field
    // access finds its form here first.
    std::unordered_map<std::wstring, CXEKForm*, NameHash, std::equal_to<>> m_formsByName;
    std::map<std::wstring, CXEKControlStyle*, std::less<>> m_stylesByName;
    CWideString m_fieldText;
    uint8_t m_ownsStyles = 1;
};

class CXEKFormsElement final : public CXEKPartElement {
public:
    using CXEKPartElement::CXEKPartElement;

    // 119 this companion, 40 the part; others as the part's.
    void* QueryInterface(int interfaceId);
    // 0; 1 when the form is not found; 8 when it cannot be edited; the
    // form's code otherwise.
    int SetFieldValue(const wchar_t* qualifiedName, const wchar_t* value);
    // A new form with a new unit ID and empty initial data; null for an
    // empty name or one taken, or out of memory.
    CXEKForm* AddForm(const wchar_t* name);
    // The form, its data and its data parts go: 0, or 1 for an index out of
    // range or an unknown name.
    int RemoveForm(int index);
    int RemoveFormByName(const wchar_t* name);
    // A new style with every member at its default; null as AddForm.
    CXEKControlStyle* AddControlStyle(const wchar_t* name);
    int RemoveControlStyle(int index);
    int RemoveControlStyleByName(const wchar_t* name);
    // The whole part as XML into the stream, saving changed data parts.
    int WriteForms(IEosStream* stream, int32_t profile, int32_t version);

private:
    CXEKForms& Forms() const { return *static_cast<CXEKForms*>(m_owner); }
};
