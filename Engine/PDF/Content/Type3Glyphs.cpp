// The showing of Type 3 text: each glyph's procedure runs through the
// content interpreter over the font's resources, and what it paints is kept
// as the text object's items and in the document's glyph cache. The text
// object and the font sit below the interpreter, so this run of theirs is
// defined here, beside it.
#include <memory>
#include <new>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Font/Type3Font.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// Change bits of the colour spaces and colours a glyph's first state takes.
constexpr uint32_t kChangeColors = 0x1 | 0x2 | 0x4 | 0x8;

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

// A form the procedure painted ran in glyph space, and its items are in the
// form's own list under states of that space. A later showing places the
// glyph's items from its own state, with no form run to fall back on, so the
// form's items are kept with the glyph between the form's two brackets.
namespace {

// How many items one glyph keeps at most: Type 3 fonts whose glyphs each
// show the next font's glyph twice would double them at every level.
constexpr int kType3GlyphItems = 4096;

template <typename Keep>
void KeepGlyphItem(const DPKPaintedItem& item, Keep& keep, int depth, int& budget, bool inMask = false)
{
    if (const CDPKResourceUseList* glyphs = CDPKFontResource::GlyphItemsOf(item.object); glyphs != nullptr) {
        // Type 3 text shown by the procedure: its glyphs' items were placed
        // in this glyph's space. They are kept as this glyph's own items,
        // placed from its state like the rest; the text object around them
        // would draw them again from its own, unplaced list.
        for (int i = 0; depth < CDPKContentInterpreter::kMaxNestedRuns && i < glyphs->Count() && budget > 0; ++i) {
            DPKPaintedItem nested;
            glyphs->GetAt(i, nested);
            if (nested.object != nullptr)
                KeepGlyphItem(nested, keep, depth + 1, budget, inMask);
        }
        return;
    }
    if (budget <= 0)
        return;
    --budget;
    keep(item, inMask);
    if (item.object == nullptr || item.object->GetKind() != kDPKResourceForm ||
        depth >= CDPKContentInterpreter::kMaxNestedRuns)
        return;
    auto* form = static_cast<CDPKForm*>(item.object);
    // A soft mask's group draws the mask, not the glyph.
    const bool maskGroup = inMask || form->GetSharedGroup() != nullptr;
    const CDPKResourceUseList* inner = form->FindUseList(item.state);
    for (int i = 0; inner != nullptr && i < inner->Count(); ++i) {
        DPKPaintedItem nested;
        inner->GetAt(i, nested);
        if (nested.object != nullptr)
            KeepGlyphItem(nested, keep, depth + 1, budget, maskGroup);
    }
    keep(item, inMask);
}

} // namespace

int CDPKFontResource::Show(CDPKGState* state, const DPKShownString& string, CDPKDisplayList* displayList)
{
    if (font == nullptr || type3 == 0 || font->GetKind() != kDPKFontType3)
        return 0;
    auto* t3 = static_cast<CDPKType3Font*>(font);
    const double* fm = t3->GetFontMatrix();
    const DPKMatrix fontMatrix{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    // Horizontal scaling stretches glyph space along the line before the
    // text matrix places it, as it does for every other font; a negative
    // scaling mirrors the glyphs and runs them the other way.
    const DPKMatrix scaling{horizontalScaling, 0, 0, 1, 0, 0};
    DPKMatrix scaled;
    DPKMultiplyMatrix(fontMatrix, scaling, scaled);
    DPKMatrix m;
    DPKMultiplyMatrix(scaled, textMatrix, m);
    const double size = state != nullptr ? state->fontSize : fontSize;
    const int vertical = font->IsVertical();
    const double lead = size * (string.adjustment * -0.001) * (vertical ? 1 : horizontalScaling);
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
        // A procedure showing its own font ends here, and invisible text
        // (mode 3) runs no procedure: the glyph draws nothing.
        if (t3->IsBusy() || cache == nullptr || state == nullptr || renderMode == 3)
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
        auto keep = [&](const DPKPaintedItem& item, bool inMask) {
            // A d1 glyph has no colour of its own: colours its procedure
            // sets are ignored, except in a soft mask's group, whose colours
            // make the mask.
            uint8_t own = 0;
            if (inMask)
                own = kDPKType3OwnFill | kDPKType3OwnStroke;
            else if (interpreter.IsType3Uncoloured())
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
        int budget = kType3GlyphItems;
        for (const DPKPaintedItem& item : interpreter.GetPaintedItems()) {
            KeepGlyphItem(item, keep, 0, budget);
            delete item.state;
        }
        delete start;
        delete glyphState;
    }
    return 1;
}
