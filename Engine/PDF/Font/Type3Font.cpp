// The Type 3 font and what its text objects keep: the glyph procedures'
// items, drawn between the text object's two Draw calls. The showing of its
// strings, which runs the procedures through the content interpreter, is in
// Content/Type3Glyphs.cpp.
#include "Engine/PDF/Font/Type3Font.h"

#include <memory>
#include <new>

#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Font/Type3FontKey.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

namespace {

constexpr const char* kType3Name = "T3Font";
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
