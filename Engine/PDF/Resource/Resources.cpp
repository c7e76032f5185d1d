/*
 * Resolves the names used by a content stream to colour spaces, fonts, forms, images, patterns and
 * shadings. Init splits a Resources dictionary into six category dictionaries, and Walk searches
 * those of this object and then its parents' for the Get methods. Drawables are created with a
 * count of zero, kept in per-category maps by GetDrawable and released by Clear; fonts, and colour
 * spaces given by reference, come through the document cache instead. Recorded forms and patterns
 * can hold each other, so ReleaseRecordedItems breaks such cycles, which Clear's releases alone
 * would not free.
 */
#include "Engine/PDF/Resource/Resources.h"

#include <new>
#include <set>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"

namespace {

// Indexed by category number, so the order must follow kDPKResFont (0) to kDPKResExtGState (5);
// Init files each dictionary under the same index.
const char* const kCategoryKeys[kDPKResCategoryCount] = {
    DPKNames::Font, DPKNames::XObject, DPKNames::ColorSpace, DPKNames::Pattern, DPKNames::Shading, DPKNames::ExtGState,
};

// Made afresh, one reference for the caller.
CDPKColorSpace* CreateHeld(const CDPKValue& value)
{
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space != nullptr)
        space->AddRef();
    return space;
}

} // namespace

void CDPKResources::Init(void* document, const CDPKValue* resources, CDPKResources* parent, CDPKResourceCache* cache,
                         bool skipImages)
{
    // Clear drops the values and objects of an earlier Init but leaves the parent, cache and flag,
    // which are overwritten here. They are set before the early return, so an object with no
    // dictionary of its own still passes lookups on to its parent.
    Clear();
    m_document = document;
    m_parent = parent;
    m_cache = cache;
    m_skipImages = skipImages;
    if (resources == nullptr || !resources->IsDict())
        return;
    m_resources = *resources;
    const CDPKDict* dict = resources->GetDict();
    for (int category = 0; category < kDPKResCategoryCount; ++category) {
        CDPKValue entry;
        dict->Get(entry, kCategoryKeys[category]);
        if (entry.IsDict())
            m_categories[category] = entry;
    }
}

namespace {

// The recorded items of every form and tiling pattern reachable from the
// cached objects, taken out of their objects. A form drawn with a pattern
// whose cell draws the form holds itself through the two; once the items
// are out no object holds another and the releases free them all.
void DetachRecordedItems(const std::vector<CDPKResourceObject*>& roots, std::vector<CDPKResourceUseList*>& lists)
{
    // Walks the object graph with a work list. For a form F drawn with a pattern P whose cell
    // draws F, F's list yields P as the fill pattern, P's cell yields F again, and the seen set
    // stops there, so each object is detached once and a cycle ends.
    std::set<CDPKResourceObject*> seen;
    std::vector<CDPKResourceObject*> pending(roots);
    while (!pending.empty()) {
        CDPKResourceObject* object = pending.back();
        pending.pop_back();
        if (object == nullptr || !seen.insert(object).second)
            continue;
        const size_t first = lists.size();
        if (auto* form = dynamic_cast<CDPKForm*>(object))
            form->DetachUseLists(lists);
        else if (auto* pattern = dynamic_cast<CDPKTilingPattern*>(object))
            if (CDPKResourceUseList* cell = pattern->DetachRecordedCell())
                lists.push_back(cell);
        for (size_t i = first; i < lists.size(); ++i)
            for (int k = 0; k < lists[i]->Count(); ++k) {
                DPKPaintedItem item;
                lists[i]->GetAt(k, item);
                // Pushed without a reference: the detached lists still hold their items until the
                // caller releases them after the walk. Null objects and patterns are dropped when
                // popped.
                pending.push_back(item.object);
                if (item.state != nullptr) {
                    pending.push_back(item.state->fillPattern);
                    pending.push_back(item.state->strokePattern);
                }
            }
    }
}

} // namespace

void CDPKResources::ReleaseRecordedItems()
{
    std::vector<CDPKResourceObject*> roots;
    std::vector<CDPKResourceUseList*> lists;
    // If memory runs out the walk stops, and the lists collected so far are still released below.
    // The shading map is left out because DetachRecordedItems takes items from forms and tiling
    // patterns only.
    try {
        for (auto* cache : {&m_xobjects, &m_patterns})
            for (auto& [name, object] : *cache)
                roots.push_back(object);
        DetachRecordedItems(roots, lists);
    } catch (const std::bad_alloc&) {
    }
    // Runs after the whole walk, since releasing a list can free objects that the walk still had
    // to visit. The maps keep their own references, so cached objects stay until Clear.
    for (CDPKResourceUseList* list : lists) {
        list->ReleaseAll();
        delete list;
    }
}

void CDPKResources::Clear()
{
    m_resources.SetNone();
    for (CDPKValue& category : m_categories)
        category.SetNone();
    for (auto* cache : {&m_xobjects, &m_patterns, &m_shadings}) {
        for (auto& [name, object] : *cache)
            if (object != nullptr)
                object->Release();
        cache->clear();
    }
    // The set's order compares image contents, so no insert or find may come between these
    // releases and the clear, which compares nothing.
    for (CDPKImage* image : m_inlineImages)
        image->Release();
    m_inlineImages.clear();
}

void CDPKResources::GetCategoryDict(CDPKValue& out, int category) const
{
    if (category < 0 || category >= kDPKResCategoryCount)
        out.SetNone();
    else
        out = m_categories[category];
}

void CDPKResources::Walk(CDPKValue& out, int category, const char* name, bool references) const
{
    out.SetNone();
    if (category < 0 || category >= kDPKResCategoryCount || name == nullptr)
        return;
    // The nearest level wins. With F1 a direct entry here and a reference in the parent, Lookup
    // gives the entry here, while LookupRef passes it over and gives the parent's.
    for (const CDPKResources* level = this; level != nullptr; level = level->m_parent) {
        CDPKDict* dict = level->m_categories[category].GetDict();
        if (dict == nullptr)
            continue;
        CDPKValue entry;
        if (references)
            dict->GetRawByName(entry, name);
        else
            dict->GetByName(entry, name);
        // A PDF null counts as missing; so does a direct entry when a
        // reference is wanted.
        if (references ? entry.IsRef() : !entry.IsNull() && !entry.IsNone()) {
            out = entry;
            return;
        }
    }
}

void CDPKResources::Lookup(CDPKValue& out, int category, const char* name) const { Walk(out, category, name, false); }

void CDPKResources::LookupRef(CDPKValue& out, int category, const char* name) const { Walk(out, category, name, true); }

CDPKColorSpace* CDPKResources::GetColorSpace(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CDPKValue reference;
    LookupRef(reference, kDPKResColorSpace, name);
    // A reference is tried first so that the cache can share the colour space. Without a cache the
    // result is null, and the direct entry is not tried.
    if (reference.IsRef())
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(reference) : nullptr;
    CDPKValue value;
    Lookup(value, kDPKResColorSpace, name);
    // An entry that is present but cannot be built gives null too; the family name below is tried
    // only when the chain has no entry.
    if (!value.IsNone())
        return CreateHeld(value);
    return m_cache != nullptr ? m_cache->GetNamedColorSpace(name) : nullptr;
}

CDPKFont* CDPKResources::GetFont(const char* name, int loadMode)
{
    if (name == nullptr || m_cache == nullptr)
        return nullptr;
    CDPKValue reference;
    LookupRef(reference, kDPKResFont, name);
    if (reference.IsRef())
        return m_cache->LoadFont(reference, name, loadMode);
    CDPKValue value;
    Lookup(value, kDPKResFont, name);
    if (value.IsDict())
        return m_cache->LoadFont(value, name, loadMode);
    return nullptr;
}

CDPKColorSpace* CDPKResources::GetColorSpaceFromValue(const CDPKValue& value)
{
    if (value.IsArray())
        return CreateHeld(value);
    if (value.IsRef())
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(value) : nullptr;
    // A name goes through the ColorSpace resources before it is taken as a family name, so a
    // resource called DeviceRGB comes before the device family.
    if (value.IsName())
        return GetColorSpace(value.GetName());
    return nullptr;
}

CDPKColorSpace* CDPKImage::ColorSpaceFromResources(const CDPKValue& value) const
{
    return GetResources()->GetColorSpaceFromValue(value);
}

CDPKResourceObject* CDPKResources::GetDrawable(int category, const char* name, int imageMode)
{
    if (name == nullptr)
        return nullptr;
    std::map<std::string, CDPKResourceObject*>* cache = nullptr;
    switch (category) {
    case kDPKResXObject:
        cache = &m_xobjects;
        break;
    case kDPKResPattern:
        cache = &m_patterns;
        break;
    case kDPKResShading:
        cache = &m_shadings;
        break;
    default:
        return nullptr;
    }
    const auto cached = cache->find(name);
    // A hit returns the object as it was first made; imageMode counts only on the call that
    // creates the image.
    if (cached != cache->end() && cached->second != nullptr) {
        cached->second->AddRef();
        return cached->second;
    }
    CDPKResourceObject* object = category == kDPKResXObject   ? GetXObject(name, imageMode)
                                 : category == kDPKResPattern ? GetPattern(name)
                                                              : GetShading(name);
    if (object == nullptr)
        return nullptr;
    // Until the map holds it the object has a count of zero and no owner, so a failed insert
    // deletes it here.
    try {
        (*cache)[name] = object;
    } catch (const std::bad_alloc&) {
        CDPKResourceObject::DeleteIfOwned(object);
        return nullptr;
    }
    // The cache's reference and the caller's.
    object->AddRef();
    object->AddRef();
    return object;
}

CDPKResourceObject* CDPKResources::GetXObject(const char* name, int imageMode)
{
    CDPKValue stream;
    Lookup(stream, kDPKResXObject, name);
    if (!stream.IsStream())
        return nullptr;
    CDPKValue reference;
    LookupRef(reference, kDPKResXObject, name);
    CDPKValue dictValue;
    DPKStreamDict(dictValue, stream);
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return nullptr;
    CDPKValue subtype;
    dict->Get(subtype, DPKNames::Subtype);
    if (!subtype.IsName())
        return nullptr;
    if (subtype.GetName() == DPKNames::Form) {
        auto* form = static_cast<CDPKForm*>(CDPKResourceObject::Create(kDPKResourceForm));
        if (form == nullptr)
            return nullptr;
        form->SetResources(this);
        form->SetSource(stream, reference);
        if (!form->LoadWrapper(imageMode)) {
            CDPKResourceObject::DeleteIfOwned(form);
            return nullptr;
        }
        return form;
    }
    // An image skipped gives nothing, like any other subtype.
    if (subtype.GetName() != DPKNames::Image || m_skipImages)
        return nullptr;
    auto* image = static_cast<CDPKImage*>(CDPKResourceObject::Create(kDPKResourceImage));
    if (image == nullptr)
        return nullptr;
    image->SetResources(this);
    image->SetSource(stream, reference);
    if (!image->Load(imageMode)) {
        CDPKResourceObject::DeleteIfOwned(image);
        return nullptr;
    }
    return image;
}

CDPKImage* CDPKResources::InternInlineImage(CDPKImage* image)
{
    if (image == nullptr)
        return nullptr;
    // Equality is that of CompareDecoded, so a kept image's decoded content must not change while
    // it is in the set, or later inserts would search a wrongly ordered tree.
    const auto [at, inserted] = m_inlineImages.insert(image);
    if (!inserted)
        return *at;
    image->AddRef();
    return nullptr;
}

CDPKResourceObject* CDPKResources::GetShading(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CDPKValue value;
    Lookup(value, kDPKResShading, name);
    if (value.IsStream()) {
        CDPKByteStream* data = DPKOpenStreamData(value);
        CDPKShading* shading = CDPKShading::Create(value, data);
        // This drops only the reference that came with opening the data, whether or not Create
        // made a shading.
        if (data != nullptr)
            data->Release();
        return shading;
    }
    return value.IsDict() ? CDPKShading::Create(value, nullptr) : nullptr;
}

CDPKResourceObject* CDPKResources::GetPattern(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CDPKValue value;
    Lookup(value, kDPKResPattern, name);
    // PatternType has to agree with the kind of value: a stream must be type 1 (tiling) and a
    // plain dictionary type 2 (shading). Any other pairing, or a missing type, gives null.
    if (value.IsStream()) {
        CDPKValue dictValue;
        DPKStreamDict(dictValue, value);
        CDPKValue type;
        if (const CDPKDict* streamDict = dictValue.GetDict(); streamDict != nullptr)
            streamDict->Get(type, DPKNames::PatternType);
        if (!type.IsNumber() || type.GetNumber() != 1)
            return nullptr;
        CDPKValue reference;
        LookupRef(reference, kDPKResPattern, name);
        auto* tiling = static_cast<CDPKTilingPattern*>(CDPKResourceObject::Create(kDPKResourceTilingPattern));
        if (tiling == nullptr)
            return nullptr;
        tiling->SetResources(this);
        tiling->SetSource(value, reference);
        if (!tiling->Load()) {
            CDPKResourceObject::DeleteIfOwned(tiling);
            return nullptr;
        }
        return tiling;
    }
    CDPKDict* dict = value.GetDict();
    if (dict == nullptr || !value.IsDict())
        return nullptr;
    CDPKValue type;
    dict->Get(type, DPKNames::PatternType);
    if (!type.IsNumber() || type.GetNumber() != 2)
        return nullptr;
    CDPKValue shadingValue;
    dict->Get(shadingValue, DPKNames::Shading);
    // A mesh's vertices are in its stream's data.
    CDPKByteStream* data = shadingValue.IsStream() ? DPKOpenStreamData(shadingValue) : nullptr;
    CDPKShading* shading = CDPKShading::Create(shadingValue, data);
    if (data != nullptr)
        data->Release();
    if (shading == nullptr)
        return nullptr;
    shading->SetResources(this);
    CDPKValue matrix;
    dict->Get(matrix, DPKNames::Matrix);
    // An array that is not exactly six long leaves patternMatrix as Create set it. [2 0 0 2 10 20]
    // becomes a scale by 2 with a shift of (10, 20); an element that is not a number counts as 0.
    if (const CDPKArray* array = matrix.GetArray(); array != nullptr && array->GetCount() == 6) {
        double m[6];
        for (int i = 0; i < 6; ++i) {
            CDPKValue element;
            array->GetAt(element, i);
            m[i] = element.IsNumber() ? element.GetNumber() : 0.0;
        }
        shading->patternMatrix = DPKMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    return shading;
}
