// The editing of the Forms part and of its forms and styles, the part's XML
// with the data parts it names, and the merge of another document's forms.
#include <algorithm>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Interactive/FormControlWrite.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

using EngineResult::kFailed;
using EngineResult::kOk;
using EngineResult::kOutOfMemory;
using EngineResult::Propagate;

// These codes tell which step of an edit, a merge or a save failed. Propagate is given the step's
// code along with the result of the failed call.
constexpr int kFormsPartFile = EngineResult::LocationFile::kXEKFormsEdit;
constexpr int kMergeNoForm = EngineResult::Location(kFormsPartFile, 221);
constexpr int kMergeForm = EngineResult::Location(kFormsPartFile, 222);
constexpr int kMergeNoStyle = EngineResult::Location(kFormsPartFile, 227);
constexpr int kMergeCopy = EngineResult::Location(kFormsPartFile, 256);
constexpr int kSaveNoPartName = EngineResult::Location(kFormsPartFile, 303);
constexpr int kSaveNoStream = EngineResult::Location(kFormsPartFile, 306);
constexpr int kFormsPartSaveWrite = EngineResult::Location(kFormsPartFile, 307);
constexpr int kSaveStore = EngineResult::Location(kFormsPartFile, 312);
constexpr int kWriteNoWriter = EngineResult::Location(kFormsPartFile, 330);
constexpr int kFormsPartWriteDeclaration = EngineResult::Location(kFormsPartFile, 332);
constexpr int kWriteFormsStart = EngineResult::Location(kFormsPartFile, 333);
constexpr int kWriteNoForms = EngineResult::Location(kFormsPartFile, 336);
constexpr int kWriteFormStart = EngineResult::Location(kFormsPartFile, 341);
constexpr int kWriteForm = EngineResult::Location(kFormsPartFile, 342);
constexpr int kWriteFormEnd = EngineResult::Location(kFormsPartFile, 343);
constexpr int kFormsPartWriteStyleStart = EngineResult::Location(kFormsPartFile, 353);
constexpr int kFormsPartWriteStyle = EngineResult::Location(kFormsPartFile, 354);
constexpr int kFormsPartWriteStyleEnd = EngineResult::Location(kFormsPartFile, 355);
constexpr int kWriteFormsEnd = EngineResult::Location(kFormsPartFile, 359);
constexpr int kWriteClose = EngineResult::Location(kFormsPartFile, 360);
// With the number of this file in front, this is the 20630392 that callers of SetFieldValue see.
constexpr int kSetField = EngineResult::Location(kFormsPartFile, 392);
constexpr int kSetFormDataNoHolder = EngineResult::Location(kFormsPartFile, 406);
constexpr int kSetFormDataLoad = EngineResult::Location(kFormsPartFile, 408);
constexpr int kSetDefaultNoHolder = EngineResult::Location(kFormsPartFile, 417);
constexpr int kSetDefaultLoad = EngineResult::Location(kFormsPartFile, 418);
constexpr int kCopyFormData = EngineResult::Location(kFormsPartFile, 469);
constexpr int kCopyDefaultRead = EngineResult::Location(kFormsPartFile, 473);
constexpr int kCopyDefaultSet = EngineResult::Location(kFormsPartFile, 474);
constexpr int kWriteFormId = EngineResult::Location(kFormsPartFile, 488);
constexpr int kWriteFormName = EngineResult::Location(kFormsPartFile, 492);
constexpr int kWriteDefaultPath = EngineResult::Location(kFormsPartFile, 502);
constexpr int kSaveDefaultPart = EngineResult::Location(kFormsPartFile, 506);
constexpr int kWriteFormDataPath = EngineResult::Location(kFormsPartFile, 513);
constexpr int kSaveFormDataPart = EngineResult::Location(kFormsPartFile, 515);
constexpr int kFormsPartFormWithoutName = 1141;
constexpr int kFormsPartNoDefaultFormData = 1143;
constexpr int kBadFormName = 1147;
// These two are plain results of SavePart for a package that cannot hold a Forms part, and no
// location is added to them.
constexpr int kWrongProfile = 23;
constexpr int kWrongVersion = 22;

// Writes one step; a writer failure becomes the step's location.
#define XEK_STEP(call, location)                                                                                       \
    do {                                                                                                               \
        if (const int stepResult = (call); stepResult != kOk)                                                          \
            return Propagate(stepResult, location);                                                                    \
    } while (0)

// Every part is written whatever its state: a new package, a new security.
bool MustRewrite(const CXEKDocContext* context)
{
    // A null context gives false, so a true result also proves that the context can be used;
    // SaveDataPart relies on that.
    return context != nullptr &&
           (context->GetSecurityChanged() != 0 || context->GetWriteAll() || context->HasTargetPackage());
}

// A data part of the form into the package being written: the holder's
// document when it changed (or every part must be written), else, for a
// save into another package, the stored bytes as they are, so the copy
// never names a part it lacks.
int SaveDataPart(CXEKDocContext* context, const CXEKFormData* holder, CXEKPartRef& part)
{
    const bool rewrite = MustRewrite(context);
    // A holder that is present takes precedence over the stored bytes, since it carries the edits.
    // An unchanged one is still saved when everything must be written again.
    if (holder != nullptr && (holder->IsChanged() || rewrite))
        return holder->Save(context, part.GetPath());
    // A form can have a path but no holder, for instance when its part did not load. Within the
    // same package the stored part simply stays where it is, so copying is needed only for another
    // target.
    if (holder == nullptr && rewrite && context->HasTargetPackage() && !part.GetPath().IsEmpty()) {
        CVPKPackage* source = context->GetSourcePackage();
        // Only a path of kind 2 is copied, the same test that ReleaseDataParts makes before
        // removing a part. Anything else is passed over without an error.
        if (source != nullptr && source->GetPathKind(part.GetPath()) == 2) {
            CXEKPartRefData* data = part.EnsureElement();
            return data != nullptr ? data->CopyPart(0, 0, nullptr, CWideString()) : kOutOfMemory;
        }
    }
    return kOk;
}

// "Name", then "Name-1", "Name-2"... until lookup finds none.
template <class Lookup>
CWideString FreeName(const CWideString& name, Lookup lookup, bool* renamed)
{
    // With "Order" and "Order-1" taken, the loop tries "Order-1" and then "Order-2", which is
    // free; n ends at 3 and renamed is true. A free "Order" skips the loop, leaving n at 1 and
    // renamed false.
    CWideString candidate = name;
    int n = 1;
    while (lookup(candidate.GetString()) != nullptr) {
        CWideString number;
        number.Format(L"%d", n);
        // The number is added to the original name and not to the last candidate, which would give
        // "Order-1-2".
        candidate = name + L"-" + number;
        ++n;
    }
    *renamed = n != 1;
    return candidate;
}

} // namespace

// Forms.

void* CXEKFormElement::QueryInterface(int interfaceId)
{
    // These IDs mean the form itself, so the owner is handed out and not this companion.
    if (interfaceId == kXEKResourceInterfaceId || interfaceId == CXEKForm::kInterfaceId)
        return m_owner;
    if (interfaceId == CXEKForm::kEditorInterfaceId)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

int CXEKFormElement::NewDataPartName(bool isDefault, CWideString& out) const
{
    // The name is built from the form's current name, and the namer is reached through its
    // context. The form must therefore have its parent and its name before this is called.
    CXEKForm& form = Form();
    CXEKDocContext* context = form.GetContext();
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return kFailed;
    const int result = namer->NewFormDataPartName(form.name, isDefault ? 1 : 0, out);
    if (result != kOk)
        return result;
    if (!out.IsEmpty() && out[0] != L'/') {
        // The parent may be missing or of another type, and the cast gives null for both. The
        // relative name is then returned as the namer made it.
        const auto* forms = dynamic_cast<const CXEKForms*>(form.GetParent());
        if (forms != nullptr && !forms->GetPartName().IsEmpty()) {
            CWideString folder;
            GetParentFolder(forms->GetPartName(), folder);
            CombinePath(out, folder);
        }
    }
    return kOk;
}

void CXEKFormElement::SetName(const wchar_t* text)
{
    // This changes the form alone and not the name map of the Forms part, which is why AddForm
    // sets the name before it enters the form.
    Form().name = text != nullptr ? text : L"";
    SetModified();
}

int CXEKFormElement::EnsureDefaultFormData()
{
    CXEKForm& form = Form();
    // A nameless form gives kOk without a holder, as a part name could not be built for it.
    // Callers that need the holder must test for it.
    if (form.defaultFormDataHolder || form.name.IsEmpty())
        return kOk;
    form.defaultFormDataHolder.reset(new (std::nothrow) CXEKFormData());
    if (!form.defaultFormDataHolder)
        return kOutOfMemory;
    // Marked as changed although nothing was edited, so that SaveDataPart writes the empty
    // document and the path in the Forms XML has a part behind it.
    form.defaultFormDataHolder->changed = 1;
    if (form.defaultFormData.GetPath().IsEmpty()) {
        CWideString path;
        // A failure to find a name is not returned here. The path stays empty, and Save then stops
        // with 1143.
        if (NewDataPartName(true, path) == kOk)
            form.defaultFormData.SetPath(path.GetString());
        SetModified();
    }
    return kOk;
}

int CXEKFormElement::SetFieldValue(const CWideString& path, const CWideString& value)
{
    return SetFieldValue(path.GetString(), value.GetString());
}

int CXEKFormElement::SetFieldValue(const wchar_t* path, const wchar_t* value)
{
    CXEKForm& form = Form();
    bool created = false;
    // The first value set on a form without current data creates the data, and a part name if
    // there is none.
    const int made = form.CreateFormData(&created);
    if (made != kOk)
        return made;
    // Marked before the value is set: the new path has to reach the Forms XML even if SetValue
    // then refuses the field path.
    if (created)
        SetModified();
    if (form.formDataHolder == nullptr)
        return kOk;
    const int result = form.formDataHolder->SetValue(path, value);
    if (result != kOk)
        return Propagate(result, kSetField);
    SetModified();
    return kOk;
}

int CXEKFormElement::SetFormData(const uint8_t* buffer, int length)
{
    CXEKForm& form = Form();
    bool created = false;
    const int made = form.CreateFormData(&created);
    // A new part name changes the Forms XML whether or not the bytes load afterwards.
    if (created)
        SetModified();
    // Whatever kept the holder from being made, such as lack of memory or of a part namer, is
    // reported under this one code.
    if (made != kOk || form.formDataHolder == nullptr)
        return kSetFormDataNoHolder;
    const int result = form.formDataHolder->Load(form.GetContext(), buffer, length);
    if (result != kOk)
        return Propagate(result, kSetFormDataLoad);
    SetModified();
    return kOk;
}

int CXEKFormElement::SetDefaultFormData(const uint8_t* buffer, int length)
{
    CXEKForm& form = Form();
    // The result can be ignored because the holder test that follows covers both a failed
    // allocation and a form without a name.
    EnsureDefaultFormData();
    if (form.defaultFormDataHolder == nullptr)
        return kSetDefaultNoHolder;
    const int result = form.defaultFormDataHolder->Load(form.GetContext(), buffer, length);
    if (result != kOk)
        return Propagate(result, kSetDefaultLoad);
    SetModified();
    return kOk;
}

int CXEKFormElement::CopyFrom(CXEKForm& other)
{
    XEKFileData data;
    // Current data is optional: when the other form has no holder or the read fails, this step is
    // skipped and the copy goes on with the initial data.
    if (other.GetFormDataBuffer(&data) == kOk) {
        // The size is unsigned and the length is an int, so it is capped first. A size of
        // 3000000000 would turn negative in the cast; the cap gives 2147483647.
        const int result = SetFormData(data.data, static_cast<int>(std::min<uint32_t>(data.size, INT32_MAX)));
        // Released before the result is looked at, so that the failing path frees the buffer too.
        // The same variable then serves for the second read.
        CXEKForm::ReleaseBuffer(&data);
        if (result != kOk)
            return Propagate(result, kCopyFormData);
    }
    int result = other.GetDefaultFormDataBuffer(&data);
    // Unlike the current data, the initial data must be there, so a failed read ends the copy.
    if (result != kOk)
        return Propagate(result, kCopyDefaultRead);
    result = SetDefaultFormData(data.data, static_cast<int>(std::min<uint32_t>(data.size, INT32_MAX)));
    CXEKForm::ReleaseBuffer(&data);
    if (result != kOk)
        return Propagate(result, kCopyDefaultSet);
    SetModified();
    return kOk;
}

void CXEKFormElement::ReleaseDataParts()
{
    CXEKForm& form = Form();
    // The package is reached through the form's context, so this must run while the form is still
    // attached to its part.
    CXEKDocContext* context = form.GetContext();
    CVPKPackage* package = context != nullptr ? context->GetSourcePackage() : nullptr;
    for (CXEKPartRef* part : {&form.defaultFormData, &form.formData}) {
        // The part is removed from the source package at once and not at the next save. Paths of
        // another kind are left alone.
        if (package != nullptr && !part->GetPath().IsEmpty() && package->GetPathKind(part->GetPath()) == 2)
            package->RemovePart(part->GetPath());
    }
    // With the holders gone no edited document is left that a save could write; the paths in the
    // part references are not cleared.
    form.formDataHolder.reset();
    form.defaultFormDataHolder.reset();
}

int CXEKFormElement::Save(CXMLWriter* writer, int32_t /*profile*/, int32_t /*version*/)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKForm& form = Form();
    // The ID and the Name are attributes, so they have to be written before the first child
    // element.
    XEK_STEP(WriteId(writer), kWriteFormId);
    if (form.name.IsEmpty())
        return kFormsPartFormWithoutName;
    // This is where a name that FinishLoad let through on loading is refused, before a data part
    // is saved for it.
    if (form.name.FindChar(L'/', 0) >= 0 || form.name.FindChar(L'\\', 0) >= 0)
        return kBadFormName;
    if (WriteTextAttribute(*writer, L"Name", form.name) != kOk)
        return kWriteFormName;
    // DefaultFormData is written for each form, so one without the holder gets an empty document
    // here, and a part name if it has none.
    if (!form.defaultFormDataHolder && EnsureDefaultFormData() != kOk)
        return kOutOfMemory;
    if (form.defaultFormData.GetPath().IsEmpty())
        return kFormsPartNoDefaultFormData;
    CXEKDocContext* context = form.GetContext();
    // A copy is made relative for the XML. The form keeps its package path, which SaveDataPart
    // needs.
    CWideString relative = form.defaultFormData.GetPath();
    writer->MakeRelative(relative);
    if (WriteTextElement(*writer, L"DefaultFormData", relative) != kOk)
        return kWriteDefaultPath;
    // The data part goes to the package while the Forms XML is still being built, so it is stored
    // before the part that names it.
    XEK_STEP(SaveDataPart(context, form.defaultFormDataHolder.get(), form.defaultFormData), kSaveDefaultPart);
    // No path means the form has no current data, which is valid, and the FormData element is left
    // out.
    if (form.formData.GetPath().IsEmpty())
        return kOk;
    relative = form.formData.GetPath();
    writer->MakeRelative(relative);
    if (WriteTextElement(*writer, L"FormData", relative) != kOk)
        return kWriteFormDataPath;
    XEK_STEP(SaveDataPart(context, form.formDataHolder.get(), form.formData), kSaveFormDataPart);
    return kOk;
}

// Control styles.

void* CXEKControlStyleElement::QueryInterface(int interfaceId)
{
    // Answered here so that the style is not asked for the companion that is already at hand; IDs
    // other than these two are left to the style.
    if (interfaceId == CXEKControlStyle::kEditorInterfaceId)
        return this;
    if (interfaceId == CXEKControlStyle::kInterfaceId)
        return m_owner;
    return Style().QueryInterface(interfaceId);
}

void CXEKControlStyleElement::SetName(const wchar_t* text)
{
    // As for forms, the name map is not updated, so AddControlStyle and MergeControlStyle name the
    // style before entering it.
    Style().name = text != nullptr ? text : L"";
    SetModified();
}

void CXEKControlStyleElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKControlStyle& style = Style();
    // A text size of 12 with a scale of 2 becomes 6. A scale of 0 leaves the size alone, which
    // also avoids a division by zero, and so does a missing copy record.
    if (style.textStyle != nullptr && copy != nullptr && copy->scale != 0.0)
        style.textStyle->size = static_cast<float>(style.textStyle->size / copy->scale);
    CXEKElement::SetContext(context, copy);
}

int CXEKControlStyleElement::Save(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // The five members are written in a fixed order and none may be missing, so each has a code
    // for its absence and one for a failed write. Styles made by AddControlStyle pass because
    // FillDefaults ran on them.
    const CXEKControlStyle& style = Style();
    if (style.name.IsEmpty())
        return kNoName;
    XEK_STEP(WriteTextAttribute(*writer, L"Name", style.name), kWriteName);
    if (style.border == nullptr)
        return kNoBorder;
    XEK_STEP(XEKWriteControlBorder(L"Border", style.border, writer), kWriteBorder);
    if (style.background == nullptr)
        return kNoBackground;
    XEK_STEP(XEKWriteControlBackground(L"Background", style.background, writer), kWriteBackground);
    if (style.uiBorder == nullptr)
        return kNoUIBorder;
    XEK_STEP(XEKWriteControlBorder(L"UIBorder", style.uiBorder, writer), kWriteUIBorder);
    if (style.uiBackground == nullptr)
        return kNoUIBackground;
    XEK_STEP(XEKWriteControlBackground(L"UIBackground", style.uiBackground, writer), kWriteUIBackground);
    if (style.textStyle == nullptr)
        return kNoTextStyle;
    XEK_STEP(XEKWriteControlTextStyle(L"TextStyle", style.textStyle, writer), kWriteTextStyle);
    return kOk;
}

// The Forms part.

void* CXEKFormsElement::QueryInterface(int interfaceId)
{
    // Both known IDs are settled here; the rest go to the part, which gives itself for 0 and null
    // for an unknown ID.
    if (interfaceId == CXEKForms::kEditorInterfaceId)
        return this;
    if (interfaceId == CXEKForms::kInterfaceId)
        return m_owner;
    return Forms().QueryInterface(interfaceId);
}

int CXEKFormsElement::SetFieldValue(const wchar_t* qualifiedName, const wchar_t* value)
{
    const wchar_t* path = nullptr;
    // A form that is found also means a valid path, so path is not null when it is used below.
    CXEKForm* form = Forms().FindFormOfField(qualifiedName, &path);
    if (form == nullptr)
        return kFailed;
    CXEKFormElement* element = form->EnsureElement();
    if (element == nullptr)
        return kFailed;
    // A null value is passed as empty text, so the field is emptied and not refused.
    return element->SetFieldValue(path, value != nullptr ? value : L"");
}

CXEKForm* CXEKFormsElement::AddForm(const wchar_t* name)
{
    CXEKForms& forms = Forms();
    // A taken name is refused and not changed; MergeForm therefore looks for a free one with
    // FreeName first.
    if (name == nullptr || *name == 0 || forms.FindFormByName(name) != nullptr)
        return nullptr;
    auto made = std::unique_ptr<CXEKForm>(new (std::nothrow) CXEKForm());
    if (made == nullptr)
        return nullptr;
    // The parent comes first: the unit ID, the part namer and the folder for the data part are all
    // reached through it.
    made->SetParent(&forms);
    CXEKDocContext* context = forms.GetContext();
    made->id = context != nullptr ? context->NextUnitID() : 0;
    CXEKFormElement* element = made->EnsureElement();
    if (element == nullptr)
        return nullptr;
    // The name must be set before EnsureDefaultFormData, which does nothing for a nameless form
    // and builds the part name from it.
    element->SetName(name);
    if (element->EnsureDefaultFormData() != kOk)
        return nullptr;
    try {
        if (forms.form == nullptr)
            forms.form = new std::vector<CXEKForm*>();
        forms.form->push_back(made.get());
        forms.EnterForm(made.get());
    } catch (const std::bad_alloc&) {
        // The exception may come from the list or from the map. If the last entry is this form,
        // the list had already taken it, and it must come off before the unique_ptr frees the
        // form.
        if (forms.form != nullptr && !forms.form->empty() && forms.form->back() == made.get())
            forms.form->pop_back();
        return nullptr;
    }
    SetModified();
    // From here the list owns the form; until both list and map had it, the unique_ptr did.
    return made.release();
}

int CXEKFormsElement::RemoveForm(int index)
{
    CXEKForms& forms = Forms();
    CXEKForm* form = forms.GetForm(index);
    if (form == nullptr)
        return kFailed;
    forms.form->erase(forms.form->begin() + index);
    // The map may hold another form of the same name. If two are called "Order" and the second is
    // removed, the entry belongs to the first and must stay.
    if (forms.FindFormByName(form->name.GetString()) == form)
        forms.m_formsByName.erase(form->name.GetString());
    // Done before the delete, as the companion works on the form's paths and holders.
    if (CXEKFormElement* element = form->EnsureElement())
        element->ReleaseDataParts();
    delete form;
    SetModified();
    return kOk;
}

int CXEKFormsElement::RemoveFormByName(const wchar_t* name)
{
    CXEKForms& forms = Forms();
    // Walks the list and not the map, so a form that Index left out of the map can be removed too.
    // The first match in list order goes.
    for (int i = 0; name != nullptr && i < forms.GetFormCount(); ++i)
        if (forms.GetForm(i)->name == name)
            return RemoveForm(i);
    return kFailed;
}

CXEKControlStyle* CXEKFormsElement::AddControlStyle(const wchar_t* name)
{
    CXEKForms& forms = Forms();
    if (name == nullptr || *name == 0 || forms.FindControlStyle(name) != nullptr)
        return nullptr;
    auto made = std::unique_ptr<CXEKControlStyle>(new (std::nothrow) CXEKControlStyle());
    if (made == nullptr)
        return nullptr;
    made->SetParent(&forms);
    CXEKControlStyleElement* element = made->EnsureElement();
    // The defaults are needed because Save refuses a style that lacks one of its members.
    if (element == nullptr || made->FillDefaults() != kOk)
        return nullptr;
    // EnterStyle passes over a nameless style, so the name has to be there before the style is
    // entered below.
    element->SetName(name);
    try {
        if (forms.controlStyle == nullptr)
            forms.controlStyle = new std::vector<CXEKControlStyle*>();
        forms.controlStyle->push_back(made.get());
        forms.EnterStyle(made.get());
    } catch (const std::bad_alloc&) {
        // As in AddForm, the style comes off the list again if the list took it but the map could
        // not.
        if (forms.controlStyle != nullptr && !forms.controlStyle->empty() &&
            forms.controlStyle->back() == made.get())
            forms.controlStyle->pop_back();
        return nullptr;
    }
    SetModified();
    return made.release();
}

int CXEKFormsElement::RemoveControlStyle(int index)
{
    CXEKForms& forms = Forms();
    CXEKControlStyle* style = forms.GetControlStyle(index);
    if (style == nullptr)
        return kFailed;
    forms.controlStyle->erase(forms.controlStyle->begin() + index);
    // Only the entry that points at this very style is removed; an earlier style of the same name
    // keeps its place in the map.
    if (forms.FindControlStyle(style->name.GetString()) == style)
        forms.m_stylesByName.erase(style->name.GetString());
    // After a merge the style belongs to the other part, so here it is just taken off the list.
    if (forms.OwnsStyles())
        delete style;
    SetModified();
    return kOk;
}

int CXEKFormsElement::RemoveControlStyleByName(const wchar_t* name)
{
    CXEKForms& forms = Forms();
    for (int i = 0; name != nullptr && i < forms.GetControlStyleCount(); ++i)
        if (forms.GetControlStyle(i)->name == name)
            return RemoveControlStyle(i);
    return kFailed;
}

int CXEKFormsElement::WriteForms(IEosStream* stream, int32_t profile, int32_t version)
{
    CXEKForms& forms = Forms();
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &forms.GetPartName()));
    if (writer == nullptr)
        return kWriteNoWriter;
    XEK_STEP(writer->WriteDeclaration(nullptr), kFormsPartWriteDeclaration);
    XEK_STEP(writer->StartElement(L"Forms"), kWriteFormsStart);
    // An empty part ends in an error, leaving the XML unfinished in the stream; SavePart returns
    // before storing it. Past this test the list is known to exist.
    if (forms.GetFormCount() == 0)
        return kWriteNoForms;
    for (CXEKForm* form : *forms.form) {
        // The companion does the writing, so one is made even for a form that was not edited.
        CXEKFormElement* element = form->EnsureElement();
        if (element == nullptr)
            return kOutOfMemory;
        XEK_STEP(writer->StartElement(L"Form"), kWriteFormStart);
        XEK_STEP(element->Save(writer.get(), profile, version), kWriteForm);
        XEK_STEP(writer->EndElement(L"Form"), kWriteFormEnd);
    }
    // Counting by index also covers a null style list, for which the count is 0.
    for (int i = 0; i < forms.GetControlStyleCount(); ++i) {
        CXEKControlStyleElement* element = forms.GetControlStyle(i)->EnsureElement();
        if (element == nullptr)
            return kOutOfMemory;
        XEK_STEP(writer->StartElement(L"ControlStyle"), kFormsPartWriteStyleStart);
        XEK_STEP(element->Save(writer.get()), kFormsPartWriteStyle);
        XEK_STEP(writer->EndElement(L"ControlStyle"), kFormsPartWriteStyleEnd);
    }
    XEK_STEP(writer->EndElement(L"Forms"), kWriteFormsEnd);
    // SavePart stores the stream right after this, so the writer has to be closed first.
    XEK_STEP(writer->Close(), kWriteClose);
    return kOk;
}

int CXEKForms::SavePart(int32_t profile, int32_t version)
{
    // The package is checked before anything is made or written, so a refused save changes
    // nothing.
    if (profile != kXEKProfileFull)
        return kWrongProfile;
    if (version < kXEKFormat11)
        return kWrongVersion;
    if (m_partName.IsEmpty())
        return kSaveNoPartName;
    CXEKFormsElement* element = EnsureElement();
    if (element == nullptr)
        return kOutOfMemory;
    IEosStream* made = nullptr;
    const int created = CreateStream(&made, 3, nullptr, 0);
    // A stream that is null despite kOk is turned into kFailed, as passing kOk on would hide the
    // failure.
    if (created != kOk || made == nullptr)
        return Propagate(created == kOk ? kFailed : created, kSaveNoStream);
    XEKStreamPtr stream(made);
    // The XML is built even if the part is unchanged, because WriteForms is also what saves the
    // changed data parts. A failure returns before the Forms part is stored.
    XEK_STEP(element->WriteForms(stream.get(), profile, version), kFormsPartSaveWrite);
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kSaveStore;
    // Asked after WriteForms, since writing can itself mark a change when a form is given the path
    // for initial data it lacked.
    if (element->IsModified() || MustRewrite(context)) {
        XEK_STEP(context->WritePartFromStream(m_partName.GetString(), stream.get(),
                                              context->GetPartKeyIfActive(0, m_partName.GetString(), 0),
                                              kXEKFilterDeflate),
                 kSaveStore);
    }
    // A save into another package leaves this part's own package as it was, so the change mark
    // must stay for the next save there.
    if (!context->HasTargetPackage())
        element->ClearModified();
    return kOk;
}

int CXEKForms::MergeForm(CXEKForm& other, XEKFormRename* rename)
{
    bool renamed = false;
    // If both parts have an "Order", the copy becomes "Order-1" and the record maps "Order" to
    // "Order-1". A name that stays the same is not recorded.
    const CWideString candidate =
        FreeName(other.name, [this](const wchar_t* name) { return FindFormByName(name); }, &renamed);
    if (renamed && rename != nullptr)
        rename->names[other.name.GetString()] = candidate.GetString();
    CXEKFormsElement* element = EnsureElement();
    // The copy is a new form with a unit ID and data part names from this document, so it does not
    // share parts with the other form.
    CXEKForm* made = element != nullptr ? element->AddForm(candidate.GetString()) : nullptr;
    CXEKFormElement* madeElement = made != nullptr ? made->EnsureElement() : nullptr;
    if (madeElement == nullptr)
        return kOutOfMemory;
    // The copy takes the other form's stored bytes, so edits there that were not saved do not come
    // along.
    const int copied = madeElement->CopyFrom(other);
    if (copied != kOk)
        return Propagate(copied, kMergeCopy);
    element->SetModified();
    return kOk;
}

int CXEKForms::MergeControlStyle(CXEKControlStyle* other, XEKFormRename* rename)
{
    bool renamed = false;
    const CWideString candidate =
        FreeName(other->name, [this](const wchar_t* name) { return FindControlStyle(name); }, &renamed);
    if (renamed && rename != nullptr)
        rename->styles[other->name.GetString()] = candidate.GetString();
    // Unlike a form, the style object itself moves over. Both companions are fetched first, so
    // that a failure leaves the style with its old parent and name.
    CXEKControlStyleElement* styleElement = other->EnsureElement();
    CXEKFormsElement* element = EnsureElement();
    if (styleElement == nullptr || element == nullptr)
        return kOutOfMemory;
    try {
        if (controlStyle == nullptr)
            controlStyle = new std::vector<CXEKControlStyle*>();
        // Room is made before the style is touched, so that the push_back below cannot fail
        // halfway through the move.
        controlStyle->reserve(controlStyle->size() + 1);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    other->SetParent(this);
    // The free name is set after the move and before EnterStyle, which uses it as the key.
    styleElement->SetName(candidate.GetString());
    controlStyle->push_back(other);
    EnterStyle(other);
    element->SetModified();
    return kOk;
}

int CXEKForms::MergeFrom(CXEKForms* other, XEKFormRename* rename)
{
    // Merging a part with itself would add a form for each one visited, so the count would grow
    // with the index and the loop would not end.
    if (other == nullptr || other == this)
        return EngineResult::kInvalidArgument;
    for (int i = 0; i < other->GetFormCount(); ++i) {
        CXEKForm* entry = other->GetForm(i);
        if (entry == nullptr)
            return kMergeNoForm;
        // Forms are copied, so the other part's list stays complete and its indexes hold during
        // the loop.
        const int result = MergeForm(*entry, rename);
        if (result != kOk)
            return Propagate(result, kMergeForm);
    }
    for (int i = 0; i < other->GetControlStyleCount(); ++i) {
        CXEKControlStyle* style = other->GetControlStyle(i);
        if (style == nullptr)
            return kMergeNoStyle;
        const int result = MergeControlStyle(style, rename);
        if (result != kOk)
            return result;
        // Both lists now point at the style and this part deletes it. The flag covers the other
        // part's whole list and makes its destructor free just the vector.
        other->m_ownsStyles = 0;
    }
    // The part is marked even if the other one had nothing to give, so the next save writes it
    // again.
    if (CXEKFormsElement* element = EnsureElement())
        element->SetModified();
    return kOk;
}

#undef XEK_STEP
