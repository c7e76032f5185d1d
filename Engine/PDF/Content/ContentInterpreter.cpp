// The interpreter object: runs of a page and of nested content, the
// execution loop and dispatch, the current object and the painted items.
#include "Engine/PDF/Content/ContentInterpreter.h"

#include <new>
#include <string_view>

#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

constexpr const char* kPageContentName = "PageContent";

// Nested runs under way on this thread. A nested run's interpreter is new,
// so the depth cannot live in the object; the engine runs a page's content
// on one thread.
thread_local int g_nestedRuns = 0;

bool OperandFits(const CDPKValue& value, int kind)
{
    switch (kind) {
    case DPK_OPERAND_BOOL:
        return value.IsBool();
    case DPK_OPERAND_INTEGER:
        return value.IsInteger();
    case DPK_OPERAND_NUMBER:
        return value.IsNumber();
    case DPK_OPERAND_STRING:
        return value.IsString();
    case DPK_OPERAND_NAME:
        return value.IsName();
    case DPK_OPERAND_ARRAY:
        return value.IsArray();
    case DPK_OPERAND_NAME_OR_DICT:
        return value.IsName() || value.IsDict();
    case DPK_OPERAND_NUMBER_OR_NAME:
        return value.IsNumber() || value.IsName();
    default:
        return false;
    }
}

void SetDeviceGray(CDPKGState* state, CDPKResources* resources)
{
    if (state == nullptr || resources == nullptr)
        return;
    CDPKColorSpace* fill = resources->GetColorSpace("DeviceGray");
    CDPKColorSpace* stroke = resources->GetColorSpace("DeviceGray");
    if (state->fillColorSpace != nullptr)
        state->fillColorSpace->Release();
    if (state->strokeColorSpace != nullptr)
        state->strokeColorSpace->Release();
    state->fillColorSpace = fill;
    state->strokeColorSpace = stroke;
    state->changeFlags |= 0x1 | 0x2;
}

} // namespace

CDPKContentInterpreter::CDPKContentInterpreter() = default;

CDPKContentInterpreter* CDPKContentInterpreter::Create(void* storage)
{
    return storage != nullptr ? new (storage) CDPKContentInterpreter : nullptr;
}

CDPKContentInterpreter::~CDPKContentInterpreter()
{
    m_content.Drop();
    FreeSegmentChain();
    ResetState();
    delete m_parser;
    m_parser = nullptr;
}

void CDPKContentInterpreter::FreeSegmentChain()
{
    DPKFreeSegmentChain(m_segmentHead);
    m_segmentHead = m_segmentTail = nullptr;
}

void CDPKContentInterpreter::AppendSegment(int kind, double x1, double y1, double x2, double y2, double x3, double y3)
{
    auto* node = new (std::nothrow) DPKPathSegment;
    if (node == nullptr)
        return;
    node->x1 = x1;
    node->y1 = y1;
    node->x2 = x2;
    node->y2 = y2;
    node->x3 = x3;
    node->y3 = y3;
    node->kind = kind;
    if (m_segmentTail != nullptr)
        m_segmentTail->next = node;
    else
        m_segmentHead = node;
    m_segmentTail = node;
}

void CDPKContentInterpreter::SetResources(const CDPKValue& resources, CDPKResourceCache* cache, CDPKResources* parent)
{
    auto* fresh = new (std::nothrow) CDPKResources;
    if (fresh == nullptr)
        return;
    fresh->Init(m_document, &resources, parent, cache, false);
    if (!m_borrowedResources)
        delete m_resources;
    m_resources = fresh;
    m_borrowedResources = false;
}

void CDPKContentInterpreter::SetTextResources(const CDPKValue& resources, CDPKResourceCache* cache,
                                              CDPKResources* parent)
{
    auto* fresh = new (std::nothrow) CDPKResources;
    if (fresh == nullptr)
        return;
    fresh->Init(m_document, &resources, parent, cache, true);
    delete m_textResources;
    m_textResources = fresh;
}

void CDPKContentInterpreter::ReleaseItems()
{
    for (DPKPaintedItem& item : m_items)
        if (item.object != nullptr)
            item.object->Release();
    m_items.clear();
}

void CDPKContentInterpreter::DropUnowned(CDPKResourceObject* object)
{
    if (object != nullptr && object->GetRefCount() == 0)
        CDPKResourceObject::DeleteIfOwned(object);
}

void CDPKContentInterpreter::ResetState()
{
    delete m_state;
    m_state = nullptr;
    ForgetColorBytes(m_fillBytes);
    ForgetColorBytes(m_strokeBytes);
    if (m_recorder != nullptr)
        m_recorder->Release();
    m_recorder = nullptr;
    // The page's items are gone with its caches: forms and patterns that
    // hold each other through their items are freed too.
    if (m_nestingKind == 0) {
        if (m_resources != nullptr && !m_borrowedResources)
            m_resources->ReleaseRecordedItems();
        if (m_textResources != nullptr)
            m_textResources->ReleaseRecordedItems();
    }
    if (!m_borrowedResources)
        delete m_resources;
    m_resources = nullptr;
    m_borrowedResources = false;
    delete m_textResources;
    m_textResources = nullptr;
    // The states of the items belong to whoever took the items over.
    ReleaseItems();
    // An object left unfinished at the end of the content (a path without
    // its painting operator) has no other holder.
    DropUnowned(m_current);
    DropUnowned(m_setAsideText);
    m_current = nullptr;
    m_setAsideText = nullptr;
    m_sectionNames.clear();
    m_setUp = false;
    m_setUpMode = DPK_MODE_RENDER;
}

int CDPKContentInterpreter::RunPage(IDPKContentPage* page, int mode)
{
    if (page == nullptr)
        return 0;
    m_nestingKind = 0;
    FreeSegmentChain();
    m_markedNumbers.clear();
    // A font of an earlier run may be gone, and another at its address.
    m_fontNames.clear();
    // A rendering run reuses only what an earlier rendering run set up: a
    // recording run leaves its own saves in the recorder and no render
    // target.
    if (!(m_setUp && m_setUpMode == DPK_MODE_RENDER && mode == DPK_MODE_RENDER)) {
        if (mode == DPK_MODE_RENDER || mode == DPK_MODE_RECORD) {
            m_setUp = true;
            m_setUpMode = mode;
        }
        m_document = page->GetParser();
        if (m_content.IsNone())
            page->GetContents(m_content);
        if (mode == DPK_MODE_RENDER && m_recorder != nullptr && m_recorder->GetEventCount() > 0) {
            m_recorder->Release();
            m_recorder = nullptr;
        }
        if (m_state == nullptr) {
            DPKRect box;
            page->GetRenderBox(box);
            m_state = CDPKGState::Construct(CDPKGState::Create(), page->GetRotation(), box);
        }
        if (m_state != nullptr)
            m_state->RestoreBaseMatrix();
        if (m_recorder == nullptr) {
            m_recorder = static_cast<CDPKClipMask*>(CDPKResourceObject::Create(kDPKResourceClipMask));
            if (m_recorder != nullptr)
                m_recorder->AddRef();
        }
        CDPKValue resources;
        page->GetResources(resources);
        CDPKResourceCache* cache = page->GetResourceCache();
        if (mode != DPK_MODE_TEXT && mode != DPK_MODE_FONTS)
            SetResources(resources, cache, nullptr);
        if (mode != DPK_MODE_RENDER)
            SetTextResources(resources, cache, nullptr);
        if (mode == DPK_MODE_RENDER || mode == DPK_MODE_TEXT_MARKED || mode == DPK_MODE_GRAPHICS ||
            mode == DPK_MODE_RECORD)
            SetDeviceGray(m_state, m_resources);
    }
    // The target is set on every run: the items of a rendering run must
    // reach the page's render cache whatever ran before.
    m_target = mode == DPK_MODE_RENDER ? page->GetRenderCache() : nullptr;
    if (mode == DPK_MODE_TEXT) {
        DPKRect box;
        page->GetRenderBox(box);
        BeginTextModeRun(box);
    }
    const int result = InterpretStream(mode);
    if (mode == DPK_MODE_TEXT)
        EndTextModeRun();
    if (m_state != nullptr)
        m_state->Reset(true, false);
    return result;
}

void CDPKContentInterpreter::Run(IDPKRenderTarget* target, CDPKParser* document, const CDPKValue& content,
                                 const CDPKGState* startState, CDPKResourceCache* cache,
                                 CDPKResources* parentResources, int mode)
{
    if (document == nullptr || content.IsNone())
        return;
    m_nestingKind = 1;
    m_document = document;
    m_content = content;
    m_target = target;
    CDPKValue dictionary;
    if (content.IsStream())
        DPKStreamDict(dictionary, content);
    CDPKValue resources;
    if (dictionary.IsDict())
        dictionary.GetDict()->GetByName(resources, "Resources");
    // The stream's own resources make their colour spaces, images and fonts
    // through a resource cache: without one given, the parent's serves.
    if (cache == nullptr && parentResources != nullptr)
        cache = parentResources->GetCache();
    if (mode == DPK_MODE_TEXT && resources.IsDict())
        SetTextResources(resources, cache, parentResources);
    if (!dictionary.IsDict() || !resources.IsDict()) {
        if (dictionary.IsDict())
            m_nestingKind = 2;
        if (!m_borrowedResources)
            delete m_resources;
        m_resources = parentResources;
        m_borrowedResources = true;
    } else {
        SetResources(resources, cache, parentResources);
        if (mode != DPK_MODE_TEXT)
            SetTextResources(resources, cache, parentResources);
    }
    delete m_state;
    if (startState != nullptr) {
        m_state = CDPKGState::CopyFrom(CDPKGState::Create(), startState);
        if (m_state != nullptr)
            m_state->Reset(true, false);
    } else {
        m_state = CDPKGState::InitDefaults(CDPKGState::Create());
        SetDeviceGray(m_state, m_resources);
    }
    if (m_state == nullptr || m_resources == nullptr)
        return;
    // A run nested deeper than the bound is content that reaches itself:
    // it paints nothing.
    CNestedRunScope scope;
    if (scope.Entered())
        InterpretStream(mode);
}

int CDPKContentInterpreter::RunNested(const NestedRun& run)
{
    if (run.content == nullptr)
        return 0;
    CBusyContentScope busy(*run.content);
    if (!busy.Entered())
        return -1;
    CDPKContentInterpreter interpreter;
    interpreter.SetDisplayList(run.displayList);
    interpreter.SetGraphicsList(run.graphicsList);
    interpreter.Run(run.target, run.document, *run.content, run.state, run.cache, run.resources, run.mode);
    // The items are handed on before the interpreter ends: it releases
    // their objects then.
    std::vector<DPKPaintedItem>& items = interpreter.m_items;
    if (run.list == nullptr && run.itemsToTarget && run.target != nullptr) {
        run.target->AddItems(items.data(), static_cast<int>(items.size()));
    } else {
        for (const DPKPaintedItem& item : items)
            if (run.list == nullptr || run.list->Add(item) == 0)
                delete item.state;
    }
    return static_cast<int>(items.size());
}

CDPKContentInterpreter::CNestedRunScope::CNestedRunScope() : m_entered(g_nestedRuns < kMaxNestedRuns)
{
    if (m_entered)
        ++g_nestedRuns;
}

CDPKContentInterpreter::CNestedRunScope::~CNestedRunScope()
{
    if (m_entered)
        --g_nestedRuns;
}

namespace {

// Streams running on this thread, innermost last; as deep as the nested runs.
thread_local std::vector<const void*> g_busyContent;

} // namespace

CDPKContentInterpreter::CBusyContentScope::CBusyContentScope(const CDPKValue& content)
{
    const void* key = content.GetObject();
    if (key == nullptr || IsBusy(content))
        return;
    try {
        g_busyContent.push_back(key);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_key = key;
}

CDPKContentInterpreter::CBusyContentScope::~CBusyContentScope()
{
    if (m_key != nullptr)
        g_busyContent.pop_back();
}

bool CDPKContentInterpreter::CBusyContentScope::IsBusy(const CDPKValue& content)
{
    const void* key = content.GetObject();
    for (const void* busy : g_busyContent)
        if (busy == key)
            return key != nullptr;
    return false;
}

int CDPKContentInterpreter::InterpretStream(int mode)
{
    if (m_content.IsNone())
        return 0;
    CDPKNamePool* pool = m_document != nullptr ? m_document->GetNamePool() : nullptr;
    CDPKLexer* lexer = nullptr;
    if (m_content.IsStream()) {
        CDPKByteStream* data = DPKOpenStreamData(m_content);
        if (data == nullptr)
            return 0;
        // The stream comes with our one reference; the lexer takes its own.
        lexer = CDPKLexer::Create(data, pool);
        data->Release();
    } else if (m_content.IsArray()) {
        const CDPKArray* array = m_content.GetArray();
        for (int i = array->GetCount() - 1; i >= 0; --i) {
            CDPKValue element;
            array->GetAt(element, i);
            if (element.GetTag() != kDPKTagStreamObject)
                return 0;
        }
        lexer = CDPKLexer::CreateForContents(m_content, pool);
    } else {
        return 0;
    }
    if (lexer == nullptr)
        return 0;
    lexer->AddRef();
    delete m_parser;
    m_parser = CDPKObjectParser::Create(m_document, lexer);
    lexer->Release();
    if (m_parser == nullptr)
        return 0;
    m_markedDepth = 0;
    ExecuteLoop(mode);
    delete m_parser;
    m_parser = nullptr;
    return 1;
}

void CDPKContentInterpreter::Dispatch(const CDPKValue& token, CDPKValue* operands, int count, int mode)
{
    const DPKOperatorEntry* entry = FindOperator(token.GetKeyword(), mode);
    if (entry == nullptr)
        return;
    if (entry->count >= 0 ? count != entry->count : count > -entry->count)
        return;
    for (int i = 0; i < count; ++i)
        if (!OperandFits(operands[i], entry->kinds[i]))
            return;
    (this->*entry->handler)(operands, count);
}

int CDPKContentInterpreter::ExecuteLoop(int mode)
{
    m_runMode = mode;
    for (CDPKValue& operand : m_operands)
        operand.Drop();
    m_operandCount = 0;
    CDPKValue value;
    if (m_parser != nullptr)
        m_parser->ParseObject(value, nullptr, 0, 0, 0);
    while (!value.IsNone() && m_parser != nullptr) {
        const int32_t tag = value.GetTag();
        if (tag == kDPKTagEndOfInput)
            break;
        if (tag == kDPKTagKeyword || tag == kDPKTagMarker) {
            Dispatch(value, m_operands, m_operandCount, mode);
            for (int i = 0; i < m_operandCount; ++i)
                m_operands[i].Drop();
            m_operandCount = 0;
        } else if (m_operandCount < kMaxOperands) {
            m_operands[m_operandCount++] = std::move(value);
        }
        value.Drop();
        m_parser->ParseObject(value, nullptr, 0, 0, 0);
    }
    // Closing the run.
    if (mode == DPK_MODE_RENDER && m_recorder != nullptr) {
        const int closed = m_recorder->ClearRange();
        for (int i = 0; i < closed; ++i) {
            CDPKResourceObject* recorder = m_recorder;
            AddPaintedItem(&recorder, nullptr);
        }
    }
    for (int i = 0; i < m_operandCount; ++i)
        m_operands[i].Drop();
    m_operandCount = 0;
    if (m_nestingKind == 0 && m_target != nullptr) {
        if (m_target->AddEntry(kPageContentName, CDPKResourceUseList::kKeyPageContent, 0) != 0)
            m_target->AddItems(m_items.data(), static_cast<int>(m_items.size()));
        // The states now belong to the render cache; the objects keep the
        // list's references until ResetState.
        for (DPKPaintedItem& item : m_items)
            item.state = nullptr;
    }
    return 1;
}

CDPKGState* CDPKContentInterpreter::Snapshot() const
{
    if (m_state == nullptr)
        return nullptr;
    void* block = CDPKGState::Create();
    if (block == nullptr)
        return nullptr;
    return CDPKGState::CopyFrom(block, m_state);
}

void CDPKContentInterpreter::AddPaintedItem(CDPKResourceObject* const* slot, CDPKGState* state)
{
    CDPKResourceObject* object = slot != nullptr ? *slot : nullptr;
    if (m_displayList != nullptr) {
        // A recording run keeps no state snapshots: the display list holds
        // what the items need. Every image painted is recorded here, whether
        // an XObject or inline.
        delete state;
        state = nullptr;
        if (object != nullptr && object->GetKind() == kDPKResourceImage)
            m_displayList->AddImageItem(static_cast<CDPKImage*>(object), m_state);
    }
    const bool keep = object != nullptr && (m_nestingKind != 0 || m_target != nullptr);
    if (!keep) {
        delete state;
        // An object nobody took a reference on is gone with its last holder.
        if (object != nullptr && object->GetRefCount() == 0)
            CDPKResourceObject::DeleteIfOwned(object);
        return;
    }
    DPKPaintedItem item;
    item.object = object;
    item.state = state;
    item.stateWord = m_nestingKind == 0 ? kDPKItemPageLevel : kDPKItemNested;
    try {
        m_items.push_back(item);
    } catch (const std::bad_alloc&) {
        delete state;
        if (object->GetRefCount() == 0)
            CDPKResourceObject::DeleteIfOwned(object);
        return;
    }
    object->AddRef();
}

void CDPKContentInterpreter::FinishCurrentObject()
{
    CDPKResourceObject* current = m_current;
    m_current = nullptr;
    if (current != nullptr)
        AddPaintedItem(&current, Snapshot());
}

void CDPKContentInterpreter::FinishObjectBeforePainting()
{
    // A shading, image or form painted between BT and ET leaves the text
    // object open: the strings after it go on from the text matrix and
    // font the object holds. Each shown string was finished already.
    if (m_current != nullptr && m_current->GetKind() == kDPKResourceFontText)
        return;
    FinishCurrentObject();
}

CDPKResourceObject* CDPKContentInterpreter::GetCurrentObject(int kind, int how)
{
    if (how == kObjectGet)
        return m_current != nullptr && m_current->GetKind() == kind ? m_current : nullptr;
    if (how == kObjectGetOrCreate && m_current != nullptr && m_current->GetKind() == kind)
        return m_current;
    if (m_current != nullptr) {
        if (how == kObjectGetOrCreate && m_current->GetKind() == kDPKResourceFontText) {
            // Only one text object waits at a time; an older one is finished.
            if (m_setAsideText != nullptr) {
                CDPKResourceObject* older = m_setAsideText;
                m_setAsideText = nullptr;
                AddPaintedItem(&older, Snapshot());
            }
            m_setAsideText = m_current;
            m_current = nullptr;
        } else {
            FinishCurrentObject();
        }
    }
    m_current = CDPKResourceObject::Create(kind);
    return m_current;
}

void CDPKContentInterpreter::FlushItems(const char* name)
{
    if (m_target != nullptr && m_target->AddEntry(name, CDPKResourceUseList::kKeyPageContent, 0) != 0)
        m_target->AddItems(m_items.data(), static_cast<int>(m_items.size()));
    else
        for (DPKPaintedItem& item : m_items)
            delete item.state;
    for (DPKPaintedItem& item : m_items)
        item.state = nullptr;
    ReleaseItems();
}

void CDPKContentInterpreter::Op_Nop(CDPKValue*, int) {}

void CDPKContentInterpreter::Op_BDC(CDPKValue* operands, int count)
{
    OpenMarkedContent(count == 2 ? &operands[1] : nullptr);
    const char* tag = count == 2 && operands[0].IsName() ? operands[0].GetName() : nullptr;
    if (tag != nullptr && std::string_view(tag) == "OC" && operands[1].IsName()) {
        if (m_target != nullptr && m_nestingKind == 0 && !m_items.empty())
            FlushItems(m_sectionNames.empty() ? kPageContentName : m_sectionNames.back());
        m_sectionNames.push_back(operands[1].GetName());
        return;
    }
    ++m_markedDepth;
}

void CDPKContentInterpreter::Op_BMC(CDPKValue*, int)
{
    OpenMarkedContent(nullptr);
    ++m_markedDepth;
}

void CDPKContentInterpreter::Op_EMC(CDPKValue*, int)
{
    CloseMarkedContent();
    if (m_markedDepth > 0) {
        --m_markedDepth;
        return;
    }
    if (m_sectionNames.empty())
        return;
    // The name is popped with or without a render target, so that marked
    // content of a mode without one cannot pile names up.
    if (m_target != nullptr && m_nestingKind == 0)
        FlushItems(m_sectionNames.back());
    m_sectionNames.pop_back();
}
