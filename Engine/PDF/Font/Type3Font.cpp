// The Type 3 font and the showing of its strings: every glyph procedure runs
// through a nested content interpreter the first time its glyph is shown;
// what it drew is kept in the document's resource cache under the font and
// the code, and later showings replay it.
#include "Engine/PDF/Font/Type3Font.h"

#include <memory>
#include <new>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

namespace {

constexpr const char* kType3Name = "T3Font";
// Change bits of the colour spaces and colours a glyph's first state takes.
constexpr uint32_t kChangeColors = 0x1 | 0x2 | 0x4 | 0x8;

void GetEntry(CDPKValue& out, const CDPKValue& dict, const char* key)
{
    out.Drop();
    if (CDPKDict* d = dict.GetDict())
        d->GetByName(out, key);
}

// Copies the numbers among the first count elements of an array value into
// the same places of out.
void ReadType3Numbers(const CDPKValue& array, int count, double* out)
{
    const CDPKArray* a = array.IsArray() ? array.GetArray() : nullptr;
    if (a == nullptr)
        return;
    for (int i = 0; i < count && i < a->GetCount(); ++i) {
        CDPKValue element;
        a->GetAt(element, i);
        if (element.IsNumber())
            out[i] = element.GetNumber();
    }
}

// A glyph procedure's first state: defaults, with the colours, colour spaces
// and alphas of the showing state.
CDPKGState* GlyphStartState(const CDPKGState* shown)
{
    CDPKGState* start = CDPKGState::InitDefaults(CDPKGState::Create());
    if (start == nullptr || shown == nullptr)
        return start;
    start->fillColorSpace = shown->fillColorSpace;
    start->strokeColorSpace = shown->strokeColorSpace;
    if (start->fillColorSpace != nullptr)
        start->fillColorSpace->AddRef();
    if (start->strokeColorSpace != nullptr)
        start->strokeColorSpace->AddRef();
    for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i) {
        start->fillColor[i] = shown->fillColor[i];
        start->strokeColor[i] = shown->strokeColor[i];
    }
    start->fillAlpha = shown->fillAlpha;
    start->strokeAlpha = shown->strokeAlpha;
    start->changeFlags |= kChangeColors;
    return start;
}

class CBusyGlyph {
public:
    explicit CBusyGlyph(CDPKType3Font* font) : m_font(font) { m_font->EnterGlyph(); }
    ~CBusyGlyph() { m_font->LeaveGlyph(); }
    CBusyGlyph(const CBusyGlyph&) = delete;
    CBusyGlyph& operator=(const CBusyGlyph&) = delete;

private:
    CDPKType3Font* m_font;
};

} // namespace

DPKType3FontKey DPKType3KeyOf(const CDPKFont* font)
{
    if (font == nullptr)
        return {0, nullptr};
    const CDPKValue& value = font->GetFontValue();
    int number = 0;
    int generation = 0;
    if (value.IsRef() && value.GetRef(number, generation))
        return {number, nullptr};
    return {0, value.GetObject()};
}

CDPKType3Font::CDPKType3Font(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs,
                             int metricsOnly, const CDPKValue& fontValue, const char* baseFont, int fontId,
                             const CDPKValue& fontDict)
    : CDPKSimpleFont(document, resourceName, programs, metricsOnly, fontValue, baseFont, fontId, kDPKFontType3,
                     fontDict)
{
    m_encodingName = "Custom";
    CDPKValue value;
    GetEntry(value, fontDict, "Name");
    m_lookupName = value.IsName() && value.GetName() != nullptr ? value.GetName() : kType3Name;
    m_displayName = m_lookupName;
    GetEntry(value, fontDict, "FontMatrix");
    ReadType3Numbers(value, 6, m_fontMatrix);
    GetEntry(value, fontDict, "FontBBox");
    ReadType3Numbers(value, 4, m_bbox);
    GetEntry(value, fontDict, "CharProcs");
    if (value.IsDict())
        m_charProcs = value;
    GetEntry(value, fontDict, "Resources");
    if (value.IsDict())
        m_resources = value;
    // The simple font left the widths in thousandths of glyph space; the
    // font matrix makes them text space.
    for (double& width : Widths())
        width = width * 1000 * m_fontMatrix[0];
}

void CDPKType3Font::GetCharProc(CDPKValue& out, uint32_t code) const
{
    out.Drop();
    const char* name = code < 256 ? GetGlyphName(static_cast<int>(code)) : nullptr;
    if (name == nullptr || !m_charProcs.IsDict())
        return;
    CDPKValue proc;
    m_charProcs.GetDict()->GetByName(proc, name);
    if (proc.IsStream())
        out = proc;
}

void CDPKType3Font::GetResources(CDPKValue& out) const
{
    out.Drop();
    if (m_resources.IsDict())
        out = m_resources;
}

void CDPKFontResource::UseListRelease::operator()(CDPKResourceUseList* list) const
{
    list->ReleaseAll();
    list->Destroy();
    delete list;
}

CDPKResourceUseList* CDPKFontResource::EnsureUseList()
{
    if (m_useList == nullptr)
        m_useList.reset(new (std::nothrow) CDPKResourceUseList);
    return m_useList.get();
}

// A form the procedure painted ran in glyph space, and its items are in the
// form's own list under states of that space. A later showing places the
// glyph's items from its own state, with no form run to fall back on, so the
// form's items are kept with the glyph between the form's two brackets.
namespace {

template <typename Keep>
void KeepGlyphItem(const DPKPaintedItem& item, Keep& keep, int depth)
{
    keep(item);
    if (item.object == nullptr || item.object->GetKind() != kDPKResourceForm ||
        depth >= CDPKContentInterpreter::kMaxNestedRuns)
        return;
    const CDPKResourceUseList* inner = static_cast<CDPKForm*>(item.object)->FindUseList(item.state);
    for (int i = 0; inner != nullptr && i < inner->Count(); ++i) {
        DPKPaintedItem nested;
        inner->GetAt(i, nested);
        if (nested.object != nullptr)
            KeepGlyphItem(nested, keep, depth + 1);
    }
    keep(item);
}

} // namespace

int CDPKFontResource::Show(CDPKGState* state, const DPKShownString& string, CDPKDisplayList* displayList)
{
    if (font == nullptr || type3 == 0 || font->GetKind() != kDPKFontType3)
        return 0;
    auto* t3 = static_cast<CDPKType3Font*>(font);
    const double* fm = t3->GetFontMatrix();
    const DPKMatrix fontMatrix{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    DPKMatrix m;
    DPKMultiplyMatrix(fontMatrix, textMatrix, m);
    const double size = state != nullptr ? state->fontSize : fontSize;
    const int vertical = font->IsVertical();
    const double lead = size * (string.adjustment * -0.001);
    const double leadX = vertical ? textMatrix.c * lead : textMatrix.a * lead;
    const double leadY = vertical ? textMatrix.d * lead : textMatrix.b * lead;

    CDPKResources* resources = GetResources();
    CDPKResourceCache* cache = resources != nullptr ? resources->GetCache() : nullptr;
    const DPKType3FontKey key = DPKType3KeyOf(font);
    CDPKResourceUseList* uses = EnsureUseList();
    const auto* bytes = reinterpret_cast<const uint8_t*>(string.bytes.data());
    int remaining = static_cast<int>(string.bytes.size());
    bool first = true;
    while (remaining > 0) {
        DPKGlyphRecord record;
        const int used = NextGlyph(state, bytes, remaining, vertical, &record, nullptr);
        delete[] record.glyphName;
        if (used <= 0)
            break;
        bytes += used;
        remaining -= used;
        if (first) {
            positionX += leadX;
            positionY += leadY;
            record.x += leadX;
            record.y += leadY;
            first = false;
        }
        // A procedure showing its own font ends here: the glyph draws nothing.
        if (t3->IsBusy() || cache == nullptr || state == nullptr)
            continue;
        CDPKValue proc;
        t3->GetCharProc(proc, record.code);
        if (!proc.IsStream())
            continue;
        CDPKValue glyphResourcesValue;
        t3->GetResources(glyphResourcesValue);
        if (!glyphResourcesValue.IsDict())
            resources->GetCategoryDict(glyphResourcesValue, kDPKResFont);
        CDPKResources glyphResources;
        glyphResources.Init(resources->GetDocument(), &glyphResourcesValue, resources, cache, false);

        CDPKGState* glyphState = CDPKGState::CopyFrom(CDPKGState::Create(), state);
        if (glyphState == nullptr)
            continue;
        glyphState->type3Glyph = 1;
        glyphState->ConcatMatrix(m.a, m.b, m.c, m.d, record.x, record.y);
        const DPKMatrix ctm = *glyphState->GetCTM();
        glyphState->SetCTM(ctm.a * size, ctm.b * size, ctm.c * size, ctm.d * size, ctm.e, ctm.f);
        const double deviceSize = GetDeviceFontSize(state);
        const double glyphMatrix[6] = {m.a, m.b, m.c, m.d, record.x, record.y};

        // A display list that has not met the glyph yet needs its drawing as
        // items, which only a run gives.
        const bool replay = displayList == nullptr || displayList->HasGlyph(key, record.code);
        if (replay && cache->ReplayType3Glyph(key, record.code, uses, glyphState, nullptr)) {
            if (displayList != nullptr) {
                glyphState->styleChanged = 1;
                displayList->AddTextItem(font, deviceSize, record.code, glyphMatrix, nullptr, glyphState);
                state->styleChanged = 1;
            }
            delete glyphState;
            continue;
        }

        std::unique_ptr<CDPKGraphicsList> graphics;
        std::unique_ptr<CDPKDisplayList> glyphList;
        if (displayList != nullptr) {
            graphics.reset(new (std::nothrow) CDPKGraphicsList);
            glyphList.reset(new (std::nothrow) CDPKDisplayList);
        }
        CDPKContentInterpreter interpreter;
        interpreter.SetGraphicsList(graphics.get());
        interpreter.SetDisplayList(glyphList.get());
        CDPKGState* start = GlyphStartState(state);
        {
            CBusyGlyph busy(t3);
            interpreter.Run(nullptr, font->GetDocument(), proc, start, cache, &glyphResources,
                            glyphList != nullptr ? DPK_MODE_RECORD : DPK_MODE_RENDER);
        }
        if (displayList != nullptr) {
            glyphState->styleChanged = 1;
            displayList->AddTextItem(font, deviceSize, record.code, glyphMatrix, glyphList.release(), glyphState);
            state->styleChanged = 1;
        }
        // Known from now on, also when it drew nothing: a glyph is run once.
        cache->RecordType3Glyph(key, record.code, nullptr, nullptr);
        auto keep = [&](const DPKPaintedItem& item) {
            // A d1 glyph has no colour of its own: colours its procedure
            // sets are ignored.
            uint8_t own = 0;
            if (interpreter.IsType3Uncoloured())
                own = kDPKType3Uncoloured;
            else if (item.state != nullptr && start != nullptr)
                own = CDPKResourceCache::Type3OwnColors(*item.state, *start);
            cache->RecordType3Glyph(key, record.code, &item, interpreter.GetType3Metrics(), own);
            DPKPaintedItem entry = item;
            entry.state = nullptr;
            if (item.state != nullptr)
                entry.state = CDPKResourceCache::Type3EntryState(glyphState, *item.state, own);
            if (uses == nullptr || uses->Add(entry) == 0)
                delete entry.state;
        };
        for (const DPKPaintedItem& item : interpreter.GetPaintedItems()) {
            KeepGlyphItem(item, keep, 0);
            delete item.state;
        }
        delete start;
        delete glyphState;
    }
    return 1;
}

int CDPKFontResource::DrawType3Bracket(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                                       const DPKRect* clip, int drawFlags, CDPKGState* state, void* passThrough1,
                                       void* passThrough2)
{
    if (device == nullptr || state == nullptr)
        return 0;
    if (m_type3Open == 0) {
        device->SaveCanvas(context);
        m_type3Open = 1;
        // Nothing of its own to show, but the text clip of the objects
        // before it passes through it to the object that ends the text.
        return DrawGlyphs(device, context, objectMatrix, clip, drawFlags, state, passThrough1, passThrough2);
    }
    device->RestoreCanvas(context);
    m_type3Open = 0;
    return 1;
}
