/*
 * Loads a book's forms and control styles, finds them by name, and reads or sets field values
 * through "form:path" names. LoadPart binds the XML into the two lists and passes on to Index,
 * which fills the name maps, loads the data parts and resolves the style backgrounds. Lookups by
 * name use the maps, so an object must be entered there before it can be found. The maps and the
 * context's formFields point at objects without owning them. Reads go straight to the data
 * holders, while edits go through companions made on demand.
 */
#include "Engine/VELM/Interactive/Forms.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

namespace {

// Location joins the file's number with a place in it: kFieldNotFound comes out as 20620296,
// ending in its 296. The plain codes from 1140 on are those handed to XEKReportModelError.
constexpr int kFormsFile = EngineResult::LocationFile::kXEKFormsLoad;
constexpr int kLoadNoPartName = EngineResult::Location(kFormsFile, 85);
constexpr int kLoadParseFailed = EngineResult::Location(kFormsFile, 90);
constexpr int kFormsLoadNoContext = EngineResult::Location(kFormsFile, 91);
constexpr int kFormsLoadNoSchema = EngineResult::Location(kFormsFile, 92);
constexpr int kFieldNotFound = EngineResult::Location(kFormsFile, 296);
constexpr int kNameWithSeparator = EngineResult::Location(kFormsFile, 444);
constexpr int kNoForm = 1140;
constexpr int kFormWithoutName = 1141;
constexpr int kNoDefaultFormData = 1143;
constexpr int kBadFormData = 1144;
constexpr int kBadDefaultFormData = 1145;
constexpr int kDuplicateFormName = 1146;
constexpr int kStyleWithoutName = 1150;
constexpr int kStyleInvalid = 1151;
constexpr int kDuplicateStyleName = 1152;

using EngineResult::kOk;

} // namespace

CXEKForm::~CXEKForm() = default;

CXEKElement* CXEKForm::GetElement() { return EnsureElement(); }

CXEKFormElement* CXEKForm::EnsureElement() { return EnsureCompanion<CXEKFormElement>(); }

void* CXEKForm::QueryInterface(int interfaceId)
{
    if (interfaceId == kEditorInterfaceId)
        return EnsureElement();
    if (interfaceId == kInterfaceId)
        return this;
    return CXEKIdObject::QueryInterface(interfaceId);
}

int CXEKForm::FinishLoad()
{
    // The separator code is swallowed so that a book with such a form still opens;
    // CXEKFormElement::Save refuses the same name later with 1147. The empty name keeps its code.
    const int result = ValidateName();
    return result == kNameWithSeparator ? kOk : result;
}

int CXEKForm::ValidateName()
{
    if (name.IsEmpty()) {
        XEKReportModelError(this, kFormWithoutName, nullptr, id);
        return kFormWithoutName;
    }
    // Position 0 counts as a hit, as in "/a", hence the test for >= 0. Unlike the empty name, this
    // case is returned without a report.
    if (name.FindChar(L'/', 0) >= 0 || name.FindChar(L'\\', 0) >= 0)
        return kNameWithSeparator;
    return kOk;
}

int CXEKForm::ReadDataPart(const CXEKFormData* holder, CXEKPartRef& part, XEKFileData* out)
{
    // The holder is only tested for presence: a form whose part did not load has none, and its
    // bytes are refused with kFailed.
    if (holder == nullptr || out == nullptr)
        return EngineResult::kFailed;
    CXEKDocContext* context = GetContext();
    // The key is asked for by part path, so the path must already be the one LoadFormDataPart
    // stored. Without a context a default key is passed.
    const CXEKPartKey key =
        context != nullptr ? context->GetPartKey(0, part.GetPath().GetString(), 0) : CXEKPartKey();
    return part.ReadPart(key, out);
}

int CXEKForm::GetFormDataBuffer(XEKFileData* out) { return ReadDataPart(formDataHolder.get(), formData, out); }

int CXEKForm::GetDefaultFormDataBuffer(XEKFileData* out)
{
    return ReadDataPart(defaultFormDataHolder.get(), defaultFormData, out);
}

int CXEKForm::ReleaseBuffer(XEKFileData* data)
{
    if (data != nullptr)
        data->Release();
    return kOk;
}

int CXEKForm::CreateFormData(bool* created)
{
    // Cleared first, so that an early return or a failure does not leave the caller's old value
    // standing.
    if (created != nullptr)
        *created = false;
    if (formDataHolder)
        return kOk;
    formDataHolder.reset(new (std::nothrow) CXEKFormData());
    if (!formDataHolder)
        return EngineResult::kOutOfMemory;
    // A path can exist without a holder when the stored part did not load. The new empty holder
    // then takes over that path and created stays false.
    if (formData.GetPath().IsEmpty()) {
        CXEKFormElement* element = EnsureElement();
        CWideString path;
        if (element == nullptr) {
            // The holder is taken back on failure. Left in place without a path, it would make the
            // next call return kOk at once and the data would have no part to go to.
            formDataHolder.reset();
            return EngineResult::kOutOfMemory;
        }
        const int result = element->NewDataPartName(false, path);
        if (result != kOk) {
            formDataHolder.reset();
            return result;
        }
        formData.SetPath(path.GetString());
        if (created != nullptr)
            *created = true;
    }
    return kOk;
}

// Control styles.

CXEKControlStyle::~CXEKControlStyle()
{
    // The style owns its five members, and those never made are null, which delete accepts.
    delete border;
    delete background;
    delete uiBorder;
    delete uiBackground;
    delete textStyle;
}

CXEKElement* CXEKControlStyle::GetElement() { return EnsureElement(); }

CXEKControlStyleElement* CXEKControlStyle::EnsureElement() { return EnsureCompanion<CXEKControlStyleElement>(); }

void* CXEKControlStyle::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditorInterfaceId)
        return EnsureElement();
    return nullptr;
}

int CXEKControlStyle::FillDefaults()
{
    // Makes one member if it is missing, taking the type from the pointer itself; a member read
    // from the part is left as it is.
    const auto make = [](auto*& member) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        if (member == nullptr)
            member = new (std::nothrow) T();
        return member != nullptr;
    };
    // The chain stops at the first failed allocation. Members made before it stay with the style,
    // so a second call goes on with those still null.
    return make(border) && make(background) && make(uiBorder) && make(uiBackground) && make(textStyle)
               ? kOk
               : EngineResult::kOutOfMemory;
}

namespace {

// Whether every ID the fill names found its resource; the objects found
// are stored either way.
bool ResolveFill(CXEKControlAppearance* fill, const CXEKResourceContainer* resources)
{
    if (fill == nullptr)
        return true;
    // ID 0 means that no resource is named and counts as resolved. With image 5 found and shading
    // 7 missing, imageObject is set, shadingObject becomes null and the result is false.
    fill->imageObject = fill->image != 0 ? FindResourceInChain(resources, fill->image, kXEKKindImage) : nullptr;
    fill->shadingObject =
        fill->shading != 0 ? FindResourceInChain(resources, fill->shading, kXEKKindShading) : nullptr;
    return (fill->image == 0 || fill->imageObject != nullptr) && (fill->shading == 0 || fill->shadingObject != nullptr);
}

} // namespace

int CXEKControlStyle::ResolveBackgrounds(const CXEKResourceContainer* resources)
{
    // A failure here returns before uiBackground is looked at, so its objects are then left as
    // they were.
    if (!ResolveFill(background, resources))
        return kBackgroundUnresolved;
    if (!ResolveFill(uiBackground, resources))
        return kUIBackgroundUnresolved;
    return kOk;
}

// The Forms part.

CXEKForms::CXEKForms(CXEKNode* owner, const wchar_t* partName) : m_partName(partName != nullptr ? partName : L"")
{
    // The parent gives access to the context that loading, part names and keys depend on.
    if (owner != nullptr)
        SetParent(owner);
}

CXEKForms::~CXEKForms()
{
    // The context holds a bare pointer, so it must be cleared before this object goes. Another
    // part registered there is left alone.
    if (CXEKDocContext* context = GetContext(); context != nullptr && context->formFields == this)
        context->formFields = nullptr;
    XEKDeleteOwnedList(form);
    if (m_ownsStyles != 0) {
        XEKDeleteOwnedList(controlStyle);
    } else {
        // After a merge the styles belong to the receiving part, and this list holds mere pointers
        // to them. Deleting the vector alone avoids freeing them twice.
        delete controlStyle;
        controlStyle = nullptr;
    }
}

CXEKElement* CXEKForms::GetElement() { return EnsureElement(); }

CXEKFormsElement* CXEKForms::EnsureElement() { return EnsureCompanion<CXEKFormsElement>(); }

void* CXEKForms::QueryInterface(int interfaceId)
{
    // The pointer handed out as void* is that of a CXEKForms. As the class has two bases, a caller
    // must cast it back to CXEKForms and not to IXEKFormFields.
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditorInterfaceId)
        return EnsureElement();
    return nullptr;
}

CXEKForms* CXEKForms::CreateForDocument(CXEKNode* document, const CWideString& folder)
{
    CXEKDocContext* context = document != nullptr ? document->GetContext() : nullptr;
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return nullptr;
    CWideString name;
    if (namer->NewFormsPartName(folder, name) != kOk)
        return nullptr;
    // The caller owns the new part. It has no form list yet and is not entered as the context's
    // formFields here.
    return new (std::nothrow) CXEKForms(document, name.GetString());
}

int CXEKForms::LoadPart(const CXEKResourceContainer* resources)
{
    // An existing list means the part was bound or has been given forms by AddForm; reading again
    // would mix stored forms with those.
    if (form != nullptr)
        return kOk;
    if (m_partName.IsEmpty())
        return kLoadNoPartName;
    CXEKDocContext* context = GetContext();
    // Set before the load, so that what is logged during it can be tied to this part.
    if (context != nullptr)
        context->GetDiagLog().SetLocation(m_partName.GetString());
    // Written under the content key when the document is enciphered.
    const CXEKPartKey key = context != nullptr ? context->GetPartKey(0, m_partName.GetString(), 0) : CXEKPartKey();
    // The three codes stand for a missing context, a missing schema and a failed parse, in that
    // order.
    const int result = XEKLoadPart(context, m_partName.GetString(), &CXEKSchemaSet::GetFormsSchema, this,
                                   {kFormsLoadNoContext, kFormsLoadNoSchema, kLoadParseFailed}, &key);
    if (result != kOk)
        return EngineResult::Propagate(result, kLoadParseFailed);
    // A part without forms is an error here, and WriteForms likewise refuses to write one.
    if (GetFormCount() == 0) {
        XEKReportModelError(this, kNoForm);
        return kNoForm;
    }
    return Index(resources);
}

int CXEKForms::Index(const CXEKResourceContainer* resources)
{
    // Both maps are rebuilt from the lists. Entries that are reported below stay in their list,
    // reachable by index, but are not found by name.
    m_formsByName.clear();
    m_stylesByName.clear();
    try {
        for (CXEKForm* entry : *form) {
            if (entry->name.IsEmpty()) {
                XEKReportModelError(this, kFormWithoutName, nullptr, entry->id);
                continue;
            }
            // The first form of a name wins. With two forms called "Order" the second is reported
            // and skipped before its data parts are loaded, so it has no holders.
            if (!m_formsByName.emplace(entry->name.GetString(), entry).second) {
                XEKReportModelError(this, kDuplicateFormName, nullptr, entry->id);
                continue;
            }
            // A data part that does not load leaves the form without that
            // data (logged); the part loads all the same.
            if (LoadFormDataPart(*entry, 0) == EngineResult::kOutOfMemory ||
                LoadFormDataPart(*entry, 1) == EngineResult::kOutOfMemory)
                return EngineResult::kOutOfMemory;
        }
        if (controlStyle != nullptr) {
            for (CXEKControlStyle* style : *controlStyle) {
                if (style->name.IsEmpty()) {
                    XEKReportModelError(this, kStyleWithoutName);
                    continue;
                }
                // A style with an unresolved background is reported and kept out of the map, so
                // FindControlStyle does not hand it out.
                if (style->ResolveBackgrounds(resources) != kOk) {
                    XEKReportModelError(this, kStyleInvalid, style->name.GetString());
                    continue;
                }
                if (!m_stylesByName.emplace(style->name.GetString(), style).second)
                    XEKReportModelError(this, kDuplicateStyleName, style->name.GetString());
            }
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // The first part indexed for a context becomes its field source; a later one does not replace
    // it.
    if (CXEKDocContext* context = GetContext(); context != nullptr && context->formFields == nullptr)
        context->formFields = this;
    return kOk;
}

int CXEKForms::LoadFormDataPart(CXEKForm& entry, int which)
{
    CXEKPartRef& part = which == 0 ? entry.formData : entry.defaultFormData;
    if (part.GetPath().IsEmpty()) {
        // Current data is optional, so an empty path is no error for it. Initial data is required,
        // and its absence is reported.
        if (which == 0)
            return kOk;
        XEKReportModelError(this, kNoDefaultFormData, nullptr, entry.id);
        return kNoDefaultFormData;
    }
    CWideString folder;
    GetParentFolder(m_partName, folder);
    CWideString path = part.GetPath();
    CombinePath(path, folder);
    // The combined path is stored back because later reads, key lookups and saves take it from the
    // part reference.
    part.SetPath(path.GetString());
    std::unique_ptr<CXEKFormData> holder(new (std::nothrow) CXEKFormData());
    if (!holder)
        return EngineResult::kOutOfMemory;
    // The holder reaches the form only after a successful load. On failure it is freed here, and
    // the form's null holder tells readers that there is no data.
    if (holder->LoadPart(GetContext(), path) != kOk) {
        const int code = which == 0 ? kBadFormData : kBadDefaultFormData;
        XEKReportModelError(this, code, nullptr, entry.id);
        return code;
    }
    (which == 0 ? entry.formDataHolder : entry.defaultFormDataHolder) = std::move(holder);
    return kOk;
}

CXEKForm* CXEKForms::GetForm(int index) const
{
    return index >= 0 && index < GetFormCount() ? (*form)[static_cast<size_t>(index)] : nullptr;
}

CXEKControlStyle* CXEKForms::GetControlStyle(int index) const
{
    return index >= 0 && index < GetControlStyleCount() ? (*controlStyle)[static_cast<size_t>(index)] : nullptr;
}

int CXEKForms::IndexOfForm(const CXEKForm* entry) const
{
    // Compares addresses and not names, so two forms of the same name are told apart.
    for (int i = 0; i < GetFormCount(); ++i)
        if ((*form)[static_cast<size_t>(i)] == entry)
            return i;
    return -1;
}

CXEKForm* CXEKForms::FindFormByName(const wchar_t* name) const
{
    if (name == nullptr || *name == 0)
        return nullptr;
    // The map compares with a view of the caller's text, so no string is built for the lookup. The
    // match is exact, including case.
    const auto found = m_formsByName.find(std::wstring_view(name));
    return found != m_formsByName.end() ? found->second : nullptr;
}

CXEKControlStyle* CXEKForms::FindControlStyle(const wchar_t* name) const
{
    if (name == nullptr || *name == 0)
        return nullptr;
    const auto found = m_stylesByName.find(std::wstring_view(name));
    return found != m_stylesByName.end() ? found->second : nullptr;
}

CXEKForm* CXEKForms::FindFormOfField(const wchar_t* qualifiedName, const wchar_t** fieldPath) const
{
    // For "Order:Customer:2" the scan stops at index 5, giving the form "Order" and the path
    // "Customer:2". Both ":x" and "Order:" give null and leave fieldPath untouched.
    if (qualifiedName == nullptr || *qualifiedName == 0 || GetFormCount() == 0)
        return nullptr;
    const wchar_t* colon = qualifiedName;
    while (*colon != 0 && *colon != L':')
        ++colon;
    if (*colon == 0 || colon == qualifiedName || colon[1] == 0)
        return nullptr;
    // Set before the lookup, so the path comes back even for an unknown form. It points into
    // qualifiedName and lives no longer than that text.
    if (fieldPath != nullptr)
        *fieldPath = colon + 1;
    const auto found = m_formsByName.find(std::wstring_view(qualifiedName, static_cast<size_t>(colon - qualifiedName)));
    return found != m_formsByName.end() ? found->second : nullptr;
}

CXEKForm* CXEKForms::FindForm(const wchar_t* qualifiedName, CWideString* fieldPath) const
{
    const wchar_t* path = nullptr;
    CXEKForm* found = FindFormOfField(qualifiedName, &path);
    // A null path means the name could not be split; the caller's string then keeps its old
    // content.
    if (path != nullptr && fieldPath != nullptr)
        *fieldPath = path;
    return found;
}

int CXEKForms::GetFieldValue(const wchar_t* qualifiedName, CWideString& out) const
{
    const wchar_t* path = nullptr;
    const CXEKForm* entry = FindFormOfField(qualifiedName, &path);
    // Only current data is read; a form that has just its initial data gives kFailed.
    if (entry == nullptr || entry->GetFormData() == nullptr)
        return EngineResult::kFailed;
    return entry->GetFormData()->GetValue(path, out);
}

int CXEKForms::GetFieldText(const wchar_t* qualifiedName, const wchar_t** text)
{
    if (text == nullptr)
        return EngineResult::kInvalidArgument;
    *text = nullptr;
    // The text is kept in m_fieldText because the caller gets a bare pointer. The next call
    // changes that string, so a caller who needs the text longer must copy it.
    const int result = GetFieldValue(qualifiedName, m_fieldText);
    if (result == kOk) {
        *text = m_fieldText.GetStringOrNull();
        return kOk;
    }
    // The general failure becomes the field-not-found code; others, such as the one for an empty
    // path, pass unchanged.
    return result == EngineResult::kFailed ? kFieldNotFound : result;
}

int CXEKForms::SetFieldValue(const wchar_t* qualifiedName, const wchar_t* text)
{
    CXEKFormsElement* element = EnsureElement();
    return element != nullptr ? element->SetFieldValue(qualifiedName, text) : EngineResult::kOutOfMemory;
}

void CXEKForms::EnterForm(CXEKForm* entry)
{
    // An entry already under this name is kept. Growing the map may throw std::bad_alloc, which
    // AddForm catches to take the form off its list again.
    if (!entry->name.IsEmpty())
        m_formsByName.emplace(entry->name.GetString(), entry);
}

void CXEKForms::EnterStyle(CXEKControlStyle* style)
{
    // An unnamed style is left out of the map, so the name must be set before this call.
    if (!style->name.IsEmpty())
        m_stylesByName.emplace(style->name.GetString(), style);
}
