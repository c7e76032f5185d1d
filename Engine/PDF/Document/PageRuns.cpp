// The interpretation runs of a page and what they leave in its render
// cache, and the page's optional-content properties.
#include <new>
#include <string_view>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/RenderCacheEnumerator.h"
#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/Render/Font/CacheMutexGuard.h"

namespace {

// The object number and generation of an indirect value; -1 and 0 else.
void RefOf(const CDPKValue& value, int& number, int& generation)
{
    const CDPKObject* object = value.GetObject();
    const bool indirect = object != nullptr && object->IsIndirect();
    number = indirect ? object->GetObjNum() : -1;
    generation = indirect ? object->GetGenNum() : 0;
}

} // namespace

CDPKRenderCache* CDPKPage::GetRenderCache()
{
    // Made on first use and then kept. The group flag is handed over only at creation, so
    // m_needsGroup must be settled before the first call. The result is null when the allocation
    // fails.
    if (m_renderCache == nullptr) {
        m_renderCache.reset(new (std::nothrow) CDPKRenderCache(m_index));
        if (m_renderCache != nullptr)
            m_renderCache->SetGroupFlag(m_needsGroup != 0);
    }
    return m_renderCache.get();
}

// Copies the current state of each optional-content property to the batch of the same name in the
// render cache. Groups are looked at through borrowed pointers, so a group switched on or off
// takes effect at the next call without reading the page's properties again.
void CDPKPage::ApplyOptionalContent()
{
    if (m_renderCache == nullptr || m_ocEntries.empty())
        return;
    const CDPKDoc* document = m_document != nullptr ? m_document->Document() : nullptr;
    if (document == nullptr)
        return;
    for (const CDPKPageOCEntry& entry : m_ocEntries) {
        CDPKResourceUseList* list =
            m_renderCache->FindEntryByName(CDPKResourceUseList::kKeyPageContent, entry.propertyName);
        // A property that no batch in the cache uses is skipped.
        if (list != nullptr)
            list->visible = entry.IsVisible(document->OptionalContent()) ? 1 : 0;
    }
}

// Runs the content at most once for rendering and replays the cache after that, while a text run
// interprets the content each time. Returns the result of the run, or 0 when no run was made, as
// on a repeated rendering call that only refreshes visibility.
int CDPKPage::Interpret(int mode)
{
    const CCacheMutexGuard scope(m_lock);
    // The text list is built again after any interpretation.
    if (m_textList != nullptr)
        m_textList->Clear();
    else
        m_textList.reset(new (std::nothrow) CDPKTextList);
    // A page that cannot be loaded is marked as interpreted, the same as in the other run methods.
    if (Load() == 0) {
        m_contentInterpreted = 1;
        return 0;
    }
    int result = 0;
    if (m_contentInterpreted == 0 || mode == DPK_MODE_TEXT) {
        result = m_interpreter.RunPage(this, mode);
        // Annotations follow a successful page run, so that their batches come after the page's
        // own and are drawn over it.
        if (mode == DPK_MODE_RENDER && result != 0)
            RenderAnnotContent();
        ApplyOptionalContent();
        // A text run leaves before the flag is set, so it does not stand in for the rendering run
        // that must fill the cache.
        if (mode == DPK_MODE_TEXT)
            return result;
        // A failed run leaves the flag at 0, and the next call tries again.
        m_contentInterpreted = static_cast<uint8_t>(result != 0 ? 1 : 0);
    } else {
        // The content is already in the cache; only what may have changed since, the visibility of
        // sections and annotations, is brought up to date.
        ApplyOptionalContent();
        if (mode != DPK_MODE_RENDER)
            return 0;
        ApplyAnnotVisibility();
    }
    if (mode == DPK_MODE_RENDER && m_renderCache != nullptr)
        m_renderCache->Fill(false);
    return result;
}

// Updates the visibility of what is already cached, without running the content or filling the
// cache.
void CDPKPage::RefreshVisibility()
{
    const CCacheMutexGuard scope(m_lock);
    ApplyOptionalContent();
    ApplyAnnotVisibility();
}

// Starts both lists afresh on each call, runs the content in recording mode and then adds the
// annotations. m_contentInterpreted is set only when the page fails to load, so a completed
// recording does not keep a later rendering run from happening.
int CDPKPage::RecordDisplayList()
{
    const CCacheMutexGuard scope(m_lock);
    m_displayList.reset(new (std::nothrow) CDPKDisplayList);
    m_graphicsList.reset(new (std::nothrow) CDPKGraphicsList);
    if (Load() == 0) {
        m_contentInterpreted = 1;
        return 0;
    }
    // The lists are the interpreter's for this run only: an interpreter
    // that holds a display list keeps no graphics states with its items,
    // and a later rendering run must keep them.
    m_interpreter.SetDisplayList(m_displayList.get());
    m_interpreter.SetGraphicsList(m_graphicsList.get());
    const int result = m_interpreter.RunPage(this, DPK_MODE_RECORD);
    m_interpreter.SetDisplayList(nullptr);
    m_interpreter.SetGraphicsList(nullptr);
    // Comes after the run, so the annotations follow the page's items in the list. The interpreter
    // has already given the lists back; the appearances are drawn into the members directly.
    RecordAnnotContent();
    return result;
}

void CDPKPage::RecordAnnotContent()
{
    // The appearances go into the lists only: a render-cache batch made
    // here would come before the page's own content batch, which only a
    // rendering run adds, and be drawn under it.
    if (m_annotList == nullptr || m_displayList == nullptr)
        return;
    // The interpreter's state as the page run left it, the starting point for each appearance.
    const CDPKGState* pageState = m_interpreter.GetState();
    for (const auto& annotation : m_annotList->Annotations()) {
        const CDPKAnnotAppearance* appearance = annotation->ShownAppearance();
        if (appearance == nullptr || !annotation->IsShown())
            continue;
        // Every shown annotation gets its own copy of the state, made in a newly created block,
        // rather than drawing with the interpreter's own.
        void* block = CDPKGState::Create();
        CDPKGState* state = block != nullptr ? CDPKGState::CopyFrom(block, pageState) : nullptr;
        appearance->Draw(nullptr, nullptr, state, m_parser, m_sharedResources, m_interpreter.GetResources(),
                         m_displayList.get(), m_graphicsList.get());
    }
}

// Runs the content on every call and leaves m_contentInterpreted alone unless loading fails.
int CDPKPage::CollectFonts()
{
    const CCacheMutexGuard scope(m_lock);
    if (Load() == 0) {
        m_contentInterpreted = 1;
        return 0;
    }
    return m_interpreter.RunPage(this, DPK_MODE_FONTS);
}

// Reads what an earlier interpretation left in the cache and starts no run itself. Before that it
// returns 0 and writes neither records nor count.
int CDPKPage::GetImages(DPKImageRecord* records, int* count)
{
    if (m_contentInterpreted == 0 || m_renderCache == nullptr)
        return 0;
    return m_renderCache->GetImages(records, count);
}

// The page keeps no pointer to the enumerator, which works on this page; null when the allocation
// fails.
IDPKEnumerator* CDPKPage::CreateCacheEnumerator() { return new (std::nothrow) CDPKRenderCacheEnumerator(this); }

// Turns the Properties resource into m_ocEntries, which ApplyOptionalContent reads. Entries are
// appended without clearing the list, so a second call would add them again.
void CDPKPage::ReadOptionalContent()
{
    const CDPKDoc* document = m_document != nullptr ? m_document->Document() : nullptr;
    // A document without groups has nothing to switch, and the page keeps no entries.
    if (document == nullptr || document->OptionalContent().GetOCGroupCount() == 0)
        return;
    const CDPKOptionalContent& groups = document->OptionalContent();
    // Only the page's own Resources are read, never inherited ones.
    const CDPKDict* dict = m_dictionary.GetDict();
    CDPKValue resources;
    if (dict != nullptr)
        dict->Get(resources, DPKNames::Resources);
    const CDPKDict* resourceDict = resources.GetDict();
    if (resourceDict == nullptr)
        return;
    CDPKValue properties;
    resourceDict->Get(properties, DPKNames::Properties);
    const CDPKDict* propertyDict = properties.GetDict();
    if (propertyDict == nullptr)
        return;
    for (int i = 0; i < propertyDict->GetCount(); ++i) {
        const char* key = propertyDict->GetKeyAt(i);
        CDPKValue value;
        propertyDict->GetAt(value, i);
        const CDPKDict* entryDict = value.GetDict();
        // Keys whose value is no dictionary are passed over, and the rest are still read.
        if (key == nullptr || entryDict == nullptr)
            continue;
        CDPKValue type;
        entryDict->Get(type, DPKNames::Type);
        if (!type.IsName())
            continue;
        // Names are compared by address, not by text, which works because equal names share one
        // interned string.
        if (type.GetName() == DPKNames::OCMD) {
            CDPKValue list;
            entryDict->Get(list, DPKNames::OCGs);
            const CDPKArray* array = list.GetArray();
            // A membership without groups ends the page's properties.
            if (array == nullptr || array->GetCount() == 0)
                return;
            auto membership = std::make_unique<DPKOCMembership>();
            for (int g = 0; g < array->GetCount(); ++g) {
                CDPKValue element;
                array->GetAt(element, g);
                // Null or malformed members are left out, and a group the document does not know
                // is dropped below. The membership may therefore end up with fewer groups than the
                // array has, or none.
                if (!element.IsDict())
                    continue;
                int number = -1;
                int generation = 0;
                RefOf(element, number, generation);
                if (const DPKOCGroup* group = groups.FindOCGroup(number, generation))
                    membership->groups.push_back(group);
            }
            membership->policy = CDPKOptionalContent::GetOCVisibilityPolicy(value);
            CDPKValue expression;
            entryDict->Get(expression, DPKNames::VE);
            // Only an array counts as a visibility expression; otherwise the membership keeps its
            // groups and policy alone.
            if (expression.IsArray())
                membership->expression = expression;
            CDPKPageOCEntry entry;
            entry.propertyName = key;
            // The entry owns the membership and shared stays false, which makes IsVisible ask the
            // document to evaluate it.
            entry.membership = std::move(membership);
            m_ocEntries.push_back(std::move(entry));
        } else if (type.GetName() == DPKNames::OCG) {
            int number = -1;
            int generation = 0;
            RefOf(value, number, generation);
            // A group is identified by its object number and generation, so a dictionary written
            // directly in Properties, with number -1, cannot match one. Such a property gets no
            // entry, and ApplyOptionalContent does not touch its batch.
            const DPKOCGroup* group = number >= 0 ? groups.FindOCGroup(number, generation) : nullptr;
            if (group == nullptr)
                continue;
            CDPKPageOCEntry entry;
            entry.propertyName = key;
            entry.group = group;
            // Makes IsVisible read the state of the borrowed group instead of a membership.
            entry.shared = true;
            m_ocEntries.push_back(std::move(entry));
        }
    }
}
