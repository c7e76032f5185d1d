// Do, BI (with its inline-image reader) and sh.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/DPKHelpers.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/InlineImageStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

constexpr int kCodecDct = 101;

} // namespace

// The image data are read to their "EI" so that the operators after the
// image are read as operators; a chunk at a time.
void CDPKContentInterpreter::DrainInlineData(CDPKByteStream* stream)
{
    uint8_t buffer[4096];
    int32_t got = 0;
    while (stream->Read(buffer, static_cast<int32_t>(sizeof buffer), &got) != 0 && got > 0) {
    }
}

void CDPKContentInterpreter::Op_Do(CDPKValue* operands, int)
{
    FinishObjectBeforePainting();
    if (m_resources == nullptr || !operands[0].IsName())
        return;
    // A page-level run only sizes its images; the render cache decodes the
    // ones it draws. A nested run's resources do not live that long.
    const int loadMode = m_nestingKind == 0 ? 1 : 2;
    CDPKResourceObject* drawable = m_resources->GetDrawable(kDPKResXObject, operands[0].GetName(), loadMode);
    if (drawable == nullptr)
        return;
    const int kind = drawable->GetKind();
    if (kind == kDPKResourceForm && m_nestingKind != 0) {
        // Inside a form, pattern cell or glyph the form runs now; a form that
        // cannot run (it is running already: it draws itself) paints nothing.
        CDPKGState* snapshot = Snapshot();
        if (snapshot != nullptr &&
            static_cast<CDPKForm*>(drawable)->Render(nullptr, snapshot, nullptr, DPK_MODE_RENDER))
            AddPaintedItem(&drawable, snapshot);
        else
            delete snapshot;
    } else if (kind == kDPKResourceForm || kind == kDPKResourceImage) {
        AddPaintedItem(&drawable, Snapshot());
    }
    drawable->Release();
}

// Like Do, sh and BI leave no current object behind: an object they finish
// is in the painted-item list, and further segments or a second painting
// must not change what that item draws.
void CDPKContentInterpreter::PaintShading(CDPKValue* operands, bool record)
{
    FinishObjectBeforePainting();
    if (m_resources == nullptr || !operands[0].IsName())
        return;
    CDPKResourceObject* shading = m_resources->GetDrawable(kDPKResShading, operands[0].GetName(), 2);
    if (shading == nullptr)
        return;
    if (record && m_displayList != nullptr && shading->GetKind() == kDPKResourceShading)
        m_displayList->AddShadingItem(static_cast<CDPKShading*>(shading), m_state);
    AddPaintedItem(&shading, Snapshot());
    shading->Release();
}

void CDPKContentInterpreter::Op_sh(CDPKValue* operands, int) { PaintShading(operands, false); }

void CDPKContentInterpreter::Op_BI(CDPKValue*, int)
{
    FinishObjectBeforePainting();
    CDPKInlineImageStream* raw = nullptr;
    CDPKByteStream* stream = ParseInlineImage(&raw);
    if (stream == nullptr)
        return;
    stream->AddRef();
    CDPKImage* image = LoadInlineImage(stream);
    // Whatever the image read, the operators after it start past its "EI".
    if (raw != nullptr)
        DrainInlineData(raw);
    stream->Release();
    if (image == nullptr)
        return;
    if (m_resources != nullptr) {
        // Identical images of one content stream share one decoded copy.
        if (CDPKImage* kept = m_resources->InternInlineImage(image); kept != nullptr) {
            image->Release();
            image = kept;
            image->AddRef();
        }
    }
    CDPKResourceObject* object = image;
    AddPaintedItem(&object, Snapshot());
    image->Release();
}

CDPKImage* CDPKContentInterpreter::LoadInlineImage(CDPKByteStream* stream)
{
    CDPKValue value;
    CDPKStream::CreateInline(value, m_document, 0, 0, 0, stream);
    if (!value.IsStream())
        return nullptr;
    auto* image = static_cast<CDPKImage*>(CDPKResourceObject::Create(kDPKResourceImage));
    if (image == nullptr)
        return nullptr;
    image->SetSource(value, CDPKValue());
    image->SetResources(m_resources);
    image->AddRef();
    if (!image->Load(2)) {
        image->Release();
        return nullptr;
    }
    return image;
}

CDPKByteStream* CDPKContentInterpreter::ParseInlineImage(CDPKInlineImageStream** rawOut)
{
    if (rawOut != nullptr)
        *rawOut = nullptr;
    if (m_parser == nullptr)
        return nullptr;
    CDPKValue dictionary;
    CDPKDict::Create(dictionary, m_document, 0, 0, 0);
    CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return nullptr;
    for (;;) {
        CDPKValue key;
        m_parser->ParseObject(key, nullptr, 0, 0, 0);
        if (key.IsNone() || key.GetTag() == kDPKTagEndOfInput || key.IsKeyword("ID"))
            break;
        if (!key.IsName()) {
            CDPKValue dropped;
            m_parser->ParseObject(dropped, nullptr, 0, 0, 0);
            break;
        }
        CDPKValue value;
        m_parser->ParseObject(value, nullptr, 0, 0, 0);
        if (value.IsNone() || value.GetTag() == kDPKTagEndOfInput || value.GetTag() == kDPKTagError)
            break;
        // A value that is the data's own "ID" ends the dictionary too: the
        // lexer already stands in the image data.
        if (value.IsKeyword("ID"))
            break;
        const char* name = key.GetName();
        const size_t length = std::strlen(name);
        auto* text = static_cast<char*>(std::malloc(length + 1));
        if (text == nullptr)
            break;
        std::memcpy(text, name, length + 1);
        dict->SetByName(text, value);
    }
    auto* raw = new (std::nothrow) CDPKInlineImageStream(m_document, m_parser->GetLexer(), dictionary);
    if (raw == nullptr)
        return nullptr;
    const bool needs = InlineImageNeedsFilters(dictionary);
    raw->SetMode(1);
    CDPKByteStream* chain = CDPKStream::CreateDecodeChain(raw, dictionary, 0, 0, !needs);
    if (chain == nullptr) {
        // The filters cannot be set up; the data are still passed over.
        raw->AddRef();
        DrainInlineData(raw);
        raw->Release();
        return nullptr;
    }
    if (rawOut != nullptr)
        *rawOut = raw;
    return chain;
}

bool CDPKContentInterpreter::InlineImageNeedsFilters(const CDPKValue& value)
{
    CDPKDict* dict = value.GetDict();
    if (dict == nullptr)
        return true;
    CDPKValue filter;
    dict->GetByName(filter, "F");
    if (filter.IsNone() || filter.IsNull())
        dict->GetByName(filter, "Filter");
    if (filter.IsArray()) {
        CDPKValue first;
        filter.GetArray()->GetAt(first, 0);
        filter = first;
    }
    if (filter.IsNone() || filter.IsNull())
        return false;
    if (!filter.IsName())
        return true;
    const std::string_view name = filter.GetName();
    if (name == "DCT" || name == "DCTDecode")
        return !DPKIsCodecAvailable(kCodecDct);
    return true;
}
