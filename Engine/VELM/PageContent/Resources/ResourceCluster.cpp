/*
 * Keeps a list of related page resources, such as fonts, images or shadings, and writes it as one
 * XML group element with an element for each item written. A constant table drives the writing: it
 * maps a cluster's kind to the group's name, the items' names and the failure codes. The cluster
 * owns the list, while its companion element edits and writes it and is made on demand. A cluster
 * attached to a resource part tells that part about its items before deleting them. Failures
 * travel upward as location codes, with the inner result handed to Propagate.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Each code below joins this file's number with a location that differs from the others here, so a
// returned failure points to one step or one family of groups. Keep the locations distinct when
// adding a code.
constexpr int kResourceClusterFile = EngineResult::LocationFile::kXEKResourceWrite;
constexpr int kEdit4Failed = Location(kResourceClusterFile, 122);
constexpr int kEdit2Failed = Location(kResourceClusterFile, 137);
constexpr int kItemStartFailed = Location(kResourceClusterFile, 253);
constexpr int kItemContentFailed = Location(kResourceClusterFile, 254);
constexpr int kItemEndFailed = Location(kResourceClusterFile, 255);
constexpr int kUnknownGroup = Location(kResourceClusterFile, 337);
constexpr int kGroupStartFailed = Location(kResourceClusterFile, 342);
constexpr int kUnexpectedFont = Location(kResourceClusterFile, 358);
constexpr int kFontFailed = Location(kResourceClusterFile, 362);
constexpr int kUnexpectedImage = Location(kResourceClusterFile, 381);
constexpr int kImageFailed = Location(kResourceClusterFile, 385);
constexpr int kUnexpectedMedia = Location(kResourceClusterFile, 401);
constexpr int kMediaFailed = Location(kResourceClusterFile, 405);
constexpr int kUnexpectedShading = Location(kResourceClusterFile, 426);
constexpr int kShadingFailed = Location(kResourceClusterFile, 430);
constexpr int kUnexpectedControl = Location(kResourceClusterFile, 471);
constexpr int kControlFailed = Location(kResourceClusterFile, 475);
constexpr int kSingleItemFailed = Location(kResourceClusterFile, 484);
constexpr int kGroupEndFailed = Location(kResourceClusterFile, 487);

constexpr int32_t kResourceClusterProfileA = 1;

// An item name chosen by the item's kind (the mixed groups) or by its type
// within the kind (shadings, controls).
struct XEKItemName {
    // Holds a resource kind or an item type, depending on the key of the form that uses the table;
    // the two numberings must not be mixed in one table.
    int key;
    const wchar_t* name;
};

constexpr XEKItemName kFontNames[] = {{kXEKKindFontFile, L"EmbeddedFontCluster"}, {kXEKKindFont, L"Font"}};
constexpr XEKItemName kImageNames[] = {{kXEKKindImageFile, L"ImageFileCluster"}, {kXEKKindImage, L"Image"}};
constexpr XEKItemName kMediaNames[] = {{kXEKKindAudio, L"Audio"}, {kXEKKindVideo, L"Video"}};
constexpr XEKItemName kShadingNames[] = {{0, L"AxialShd"}, {1, L"RadialShd"}, {2, L"TriShd"}};
constexpr XEKItemName kControlNames[] = {{1, L"Button"},        {2, L"ImageField"},    {3, L"CheckBox"},
                                         {4, L"RadioGroup"},    {5, L"Radio"},         {6, L"TextField"},
                                         {7, L"RichTextField"}, {8, L"DropdownList"}, {9, L"ListBox"}};

// Tells Write where an item's name comes from: kNone takes the form's fixed item name, kKind looks
// up GetResourceKind() and kType looks up GetItemType().
enum class XEKItemKey { kNone, kKind, kType };

// What a group kind writes: its element, its items' element (single-name
// groups) or table of names, and the failure codes of its items.
struct XEKGroupForm {
    // The cluster kinds that lead to this form. Both slots are filled even for a form with one
    // kind, so FindGroup can compare them without a special case. The first slot is also what
    // GroupKindOf returns for the whole group.
    int kinds[2];
    const wchar_t* group;
    const wchar_t* item;
    XEKItemKey key;
    const XEKItemName* names;
    size_t nameCount;
    int unexpected;
    int failed;
};

// Builds a form with a name table. The item name stays null, which is what lets the search in
// Write stop at the first match, and the table's length is deduced from the array so it cannot
// fall out of step.
template <size_t N>
constexpr XEKGroupForm Mixed(int first, int second, const wchar_t* group, XEKItemKey key,
                             const XEKItemName (&names)[N], int unexpected, int failed)
{
    return {{first, second}, group, nullptr, key, names, N, unexpected, failed};
}

// Builds a form whose items share one element name. The unexpected code is 0 because Write reads
// it just for forms with a key.
constexpr XEKGroupForm Single(int kind, const wchar_t* group, const wchar_t* item)
{
    return {{kind, kind}, group, item, XEKItemKey::kNone, nullptr, 0, 0, kSingleItemFailed};
}

constexpr XEKGroupForm kGroups[] = {
    Single(kXEKKindColorSpace, L"ColorSpaces", L"ColorSpace"),
    Single(kXEKKindDrawParam, L"DrawParams", L"DrawParam"),
    Mixed(kXEKKindFontFile, kXEKKindFont, L"Fonts", XEKItemKey::kKind, kFontNames, kUnexpectedFont, kFontFailed),
    Single(kXEKKindScript, L"Scripts", L"Script"),
    Single(kXEKKindFunction, L"Functions", L"Function"),
    Single(kXEKKindText, L"Texts", L"Text"),
    Single(kXEKKindPath, L"Paths", L"Path"),
    Mixed(kXEKKindImageFile, kXEKKindImage, L"Images", XEKItemKey::kKind, kImageNames, kUnexpectedImage,
          kImageFailed),
    Mixed(kXEKKindAudio, kXEKKindVideo, L"Media", XEKItemKey::kKind, kMediaNames, kUnexpectedMedia, kMediaFailed),
    Single(kXEKKindComposite, L"CompositeGraphicUnits", L"CompositeGraphicUnit"),
    Mixed(kXEKKindShading, kXEKKindShading, L"Shadings", XEKItemKey::kType, kShadingNames, kUnexpectedShading,
          kShadingFailed),
    Single(kXEKKindPattern, L"Patterns", L"Pattern"),
    Mixed(kXEKKindFormControl, kXEKKindFormControl, L"Controls", XEKItemKey::kType, kControlNames,
          kUnexpectedControl, kControlFailed),
    Single(kXEKKindTable, L"Tables", L"Table"),
};

// Returns the first form that lists the kind in either slot, or null for a kind outside the table.
// Fonts, for example, are found by kXEKKindFontFile as well as by kXEKKindFont.
const XEKGroupForm* FindGroup(int kind)
{
    for (const XEKGroupForm& form : kGroups)
        if (form.kinds[0] == kind || form.kinds[1] == kind)
            return &form;
    return nullptr;
}

// Whether a version and profile know the group at all.
bool GroupWritten(int kind, int32_t profile, int32_t version)
{
    // A kind without a case here is written for every profile and version, so a new group with a
    // limit needs its own case. With kXEKFormat11 and the full profile, for example, controls and
    // tables are written but scripts are not, since those need kXEKFormat12.
    switch (kind) {
    case kXEKKindScript:
        return version >= kXEKFormat12 && profile == kXEKProfileFull;
    case kXEKKindFunction:
        return profile == kXEKProfileFull;
    case kXEKKindAudio:
    case kXEKKindVideo:
        return profile != kResourceClusterProfileA;
    case kXEKKindFormControl:
        return version >= kXEKFormat11 && profile == kXEKProfileFull;
    case kXEKKindTable:
        return version >= kXEKFormat11 && profile != kResourceClusterProfileA;
    default:
        return true;
    }
}

const CXEKIdObject* AsIdObject(const CXEKNode* node) { return dynamic_cast<const CXEKIdObject*>(node); }

int ItemKind(const CXEKNode* node)
{
    const CXEKIdObject* object = AsIdObject(node);
    return object != nullptr ? object->GetResourceKind() : kXEKKindNone;
}

} // namespace

CXEKResourceCluster::~CXEKResourceCluster()
{
    // The part must drop its references while the items are still alive; after the list is deleted
    // they would point to freed objects.
    if (m_res != nullptr && items != nullptr)
        for (const CXEKNode* item : *items)
            m_res->Forget(AsIdObject(item));
    XEKDeleteOwnedList(items);
}

CXEKElement* CXEKResourceCluster::GetElement() { return EnsureElement(); }

CXEKResourceClusterElement* CXEKResourceCluster::EnsureElement()
{
    return EnsureCompanion<CXEKResourceClusterElement>();
}

int CXEKResourceCluster::AttachToRes(CXEKResourcePart* res)
{
    // The part is remembered apart from the parent link because the destructor uses it to have the
    // items forgotten.
    m_res = res;
    return SetParent(res);
}

int CXEKResourceCluster::GroupKindOf(int kind)
{
    // Gives both kinds of a mixed group one common key: kXEKKindImage becomes kXEKKindImageFile,
    // and kXEKKindImageFile stays as it is. A kind outside the table comes back unchanged.
    const XEKGroupForm* form = FindGroup(kind);
    return form != nullptr ? form->kinds[0] : kind;
}

int CXEKResourceCluster::GetFirstItemKind() const
{
    if (IsEmpty())
        return kXEKKindNone;
    // The kind is cached with the address of the front item, so the type lookup runs again when
    // another item comes to the front. An address can be reused after a delete, which is why
    // RemoveItem also clears the cache through ForgetFirstItem.
    if (items->front() != m_firstItem) {
        m_firstItem = items->front();
        m_firstItemKind = ItemKind(m_firstItem);
    }
    return m_firstItemKind;
}

void CXEKResourceCluster::SetItemValue(int32_t id, int32_t value)
{
    if (items == nullptr)
        return;
    // The search ends at the first item with the ID, so a later duplicate keeps its value. An
    // unknown ID changes nothing.
    for (CXEKNode* node : *items) {
        if (auto* object = dynamic_cast<CXEKIdObject*>(node); object != nullptr && object->id == id) {
            object->SetValue(value);
            return;
        }
    }
}

void CXEKResourceClusterElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    // Every item joins, whether or not its companion was made before: one
    // left behind would keep its old ID and the files it names.
    if (CXEKResourceCluster& owner = Owner(); owner.items != nullptr)
        for (CXEKNode* item : *owner.items) {
            // An item that yields no companion takes the context directly, without the copy
            // information.
            if (CXEKElement* element = item->GetElement())
                element->SetContext(context, copy);
            else
                item->SetContext(context);
        }
    CXEKElement::SetContext(context, copy);
}

int CXEKResourceClusterElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    // The kind is checked before the writer, so an unknown kind gives kUnknownGroup even with a
    // null writer. A group that the profile or version does not know counts as success and leaves
    // the output untouched.
    const XEKGroupForm* form = FindGroup(Owner().GetKind());
    if (form == nullptr)
        return kUnknownGroup;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (!GroupWritten(Owner().GetKind(), profile, version))
        return EngineResult::kOk;
    // Image file clusters are a 1.2 form: a document read as an older
    // version keeps its files as images, so the clusters it carries are not
    // written into a newer one.
    const CXEKDocContext* context = m_owner->GetContext();
    // A document of format 1.1 written as 1.2 loses its image file clusters, while the same
    // document written as 1.1 keeps them. Without a context the source version is unknown and they
    // are kept.
    const bool dropImageFiles =
        context != nullptr && context->GetFormatVersion() < kXEKFormat12 && version > kXEKFormat11;
    // The group element is started before the list is looked at, so a cluster without items still
    // writes an empty group.
    if (writer->StartElement(form->group) != EngineResult::kOk)
        return kGroupStartFailed;
    if (Owner().items != nullptr) {
        for (CXEKNode* item : *Owner().items) {
            const wchar_t* name = form->item;
            if (form->key != XEKItemKey::kNone) {
                const CXEKIdObject* object = AsIdObject(item);
                // An item that is not an ID object gets -1 instead of being dereferenced. In the
                // shading table, whose keys are 0 to 2, and the control table, whose keys are 1 to
                // 9, that finds no name.
                const int key = object == nullptr              ? -1
                                : form->key == XEKItemKey::kKind ? object->GetResourceKind()
                                                                 : object->GetItemType();
                for (size_t i = 0; i < form->nameCount && name == nullptr; ++i)
                    if (form->names[i].key == key)
                        name = form->names[i].name;
                // An item that does not belong in the group ends the write with the group's own
                // code; it is not skipped.
                if (name == nullptr)
                    return form->unexpected;
                // This test comes after the name lookup, so dropping clusters does not hide an
                // unexpected item. Plain images in the same group are still written.
                if (form->key == XEKItemKey::kKind && key == kXEKKindImageFile && dropImageFiles)
                    continue;
            }
            const int result = WriteItem(writer, item, name, profile, version);
            if (result != EngineResult::kOk)
                return Propagate(result, form->failed);
        }
    }
    return writer->EndElement(form->group) == EngineResult::kOk ? EngineResult::kOk : kGroupEndFailed;
}

int CXEKResourceClusterElement::WriteItem(CXMLWriter* writer, CXEKNode* item, const wchar_t* name, int32_t profile,
                                          int32_t version)
{
    // Both a missing companion and one of another type end here with the out-of-memory code,
    // before anything of the item is written.
    auto* element = dynamic_cast<CXEKIdObjectElement*>(item->GetElement());
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    if (writer->StartElement(name) != EngineResult::kOk)
        return kItemStartFailed;
    // The content goes between start and end because a companion may write attributes, which need
    // the item's start tag to be open.
    const int result = element->WriteContent(writer, profile, version);
    if (result != EngineResult::kOk)
        return Propagate(result, kItemContentFailed);
    return writer->EndElement(name) == EngineResult::kOk ? EngineResult::kOk : kItemEndFailed;
}

int CXEKResourceClusterElement::AddItem(CXEKIdObject* item, bool atFront)
{
    // Inserts the item without checking its kind or looking for a duplicate ID. On success the
    // cluster's list owns it; on failure the caller still does, and the modified mark is not set.
    if (item == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKResourceCluster& owner = Owner();
    try {
        // The list is made with the first item, so a null list is a normal state that readers of
        // it must handle.
        if (owner.items == nullptr)
            owner.items = new std::vector<CXEKNode*>();
        owner.items->insert(atFront ? owner.items->begin() : owner.items->end(), item);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

bool CXEKResourceClusterElement::RemoveItem(int32_t id, bool release)
{
    CXEKResourceCluster& owner = Owner();
    if (owner.items == nullptr)
        return false;
    const auto found = std::find_if(owner.items->begin(), owner.items->end(), [id](const CXEKNode* node) {
        const CXEKIdObject* object = AsIdObject(node);
        return object != nullptr && object->id == id;
    });
    if (found == owner.items->end())
        return false;
    CXEKNode* item = *found;
    // The pointer leaves the list before the item can be deleted, so the list does not hold a
    // freed object. Without release the item lives on and belongs to the caller, who gets just a
    // bool back and so needs its own pointer beforehand.
    owner.items->erase(found);
    owner.ForgetFirstItem();
    if (release)
        delete item;
    SetModified();
    return true;
}

void CXEKResourceClusterElement::SortItems()
{
    CXEKResourceCluster& owner = Owner();
    int first = kXEKKindNone;
    switch (owner.GetKind()) {
    case kXEKKindFontFile:
    case kXEKKindFont:
        first = kXEKKindFontFile;
        break;
    case kXEKKindImageFile:
    case kXEKKindImage:
        first = kXEKKindImageFile;
        break;
    default:
        break;
    }
    // Moves the font files or image files ahead of the other items, and the stable partition keeps
    // the order within both parts. Image 5, file 7, image 6, file 8 becomes file 7, file 8, image
    // 5, image 6. Other groups keep their order but are still marked modified.
    if (first != kXEKKindNone && owner.items != nullptr)
        std::stable_partition(owner.items->begin(), owner.items->end(),
                              [first](const CXEKNode* node) { return ItemKind(node) == first; });
    SetModified();
}

template <typename Edit>
int CXEKResourceClusterElement::ApplyToItems(Edit edit, int failed)
{
    CXEKResourceCluster& owner = Owner();
    // The first item answers for the whole group: when it is not editable, or the list is empty,
    // nothing is edited and the result is success.
    const CXEKIdObject* first = owner.IsEmpty() ? nullptr : AsIdObject(owner.items->front());
    if (first == nullptr || !first->IsEditable())
        return EngineResult::kOk;
    for (CXEKNode* item : *owner.items) {
        auto* element = dynamic_cast<CXEKIdObjectElement*>(item->GetElement());
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        const int result = edit(*element);
        // Stops at the first failure; the items before it keep their edit, as nothing is rolled
        // back.
        if (result != EngineResult::kOk)
            return Propagate(result, failed);
    }
    return EngineResult::kOk;
}

int CXEKResourceClusterElement::ApplyToItems2(int32_t a, int32_t b)
{
    return ApplyToItems([&](CXEKIdObjectElement& element) { return element.ApplyEdit2(a, b); }, kEdit2Failed);
}

int CXEKResourceClusterElement::ApplyToItems4(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return ApplyToItems([&](CXEKIdObjectElement& element) { return element.ApplyEdit4(a, b, c, d); },
                        kEdit4Failed);
}

// Moves the images that videos name as posters out of the given groups into a new cluster, which
// the caller then owns. The result is null when no image was moved.
CXEKResourceCluster* CXEKResourceClusterElement::ExtractVideoImages(const std::vector<CXEKResourceCluster*>& imageGroups)
{
    CXEKResourceCluster& owner = Owner();
    // The first item decides whether the group is searched at all. This test also guarantees that
    // the list exists for the loop below.
    if (owner.GetFirstItemKind() != kXEKKindVideo)
        return nullptr;
    std::unique_ptr<CXEKResourceCluster> moved(new (std::nothrow) CXEKResourceCluster());
    if (moved == nullptr)
        return nullptr;
    // The new cluster takes the kind of this media group, although it holds images.
    moved->SetKind(owner.GetKind());
    moved->SetParent(owner.GetParent());
    moved->SetContext(owner.GetContext());
    for (CXEKNode* node : *owner.items) {
        const auto* video = dynamic_cast<const CXEKVideoUnit*>(node);
        // A poster with image ID 0 names no image, so the video is passed over.
        if (video == nullptr || video->poster == nullptr || video->poster->imageId == 0)
            continue;
        for (CXEKResourceCluster* group : imageGroups) {
            if (group == nullptr || group->items == nullptr)
                continue;
            const int kind = group->GetKind();
            if (kind != kXEKKindImageFile && kind != kXEKKindImage)
                continue;
            const auto found =
                std::find_if(group->items->begin(), group->items->end(), [video](const CXEKNode* item) {
                    const CXEKIdObject* object = AsIdObject(item);
                    return object != nullptr && object->id == video->poster->imageId;
                });
            // The search goes on with the next group when this one lacks the ID. If two videos
            // share a poster, the first moves it and the second no longer finds it in that group.
            if (found == group->items->end())
                continue;
            // The image changes hands only once the new group holds it;
            // without memory the images moved so far are what is returned.
            CXEKResourceClusterElement* target = moved->EnsureElement();
            if (target == nullptr || target->AddItem(static_cast<CXEKIdObject*>(*found)) != EngineResult::kOk)
                return moved->IsEmpty() ? nullptr : moved.release();
            // Erasing ends the old group's ownership; without it both clusters would delete the
            // image. The iterator is invalid afterwards, so the loop over the groups is left at
            // once.
            group->items->erase(found);
            if (CXEKResourceClusterElement* element = group->EnsureElement())
                element->SetModified();
            break;
        }
    }
    return moved->IsEmpty() ? nullptr : moved.release();
}
