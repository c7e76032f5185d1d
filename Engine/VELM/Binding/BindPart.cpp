/*
 * Binds an XML part onto a model object, taking it either from a text held in memory or from the
 * package through the document context. XEKLoadPart looks up the root descriptor and calls
 * XEKBindPart, which builds a handler for the parse and sets the log's location around it. A held
 * text then goes through XEKParsePartText, which opens, parses and closes the stream.
 */
#include "Engine/VELM/Binding/BindPart.h"

#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

// With two entries for one path the first wins. The stream still belongs to whoever filled the
// list.
IEosStream* XEKFindPartText(const XEKPartTexts* texts, const CWideString& path)
{
    if (texts == nullptr)
        return nullptr;
    for (const XEKPartText& held : *texts)
        if (held.path == path)
            return held.text;
    return nullptr;
}

int XEKParsePartText(IEosStream* text, CXEKSaxEvents* handler, void* userData)
{
    if (text == nullptr || handler == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXEKExpatPartParser> parser(new (std::nothrow) CXEKExpatPartParser());
    if (parser == nullptr)
        return EngineResult::kOutOfMemory;
    parser->SetHandler(handler)->SetUserData(userData);
    // A failed open returns without Close; once open, the stream is closed whatever the parse
    // returns.
    int result = text->Open(kEosOpenRead);
    if (result != EngineResult::kOk)
        return result;
    result = parser->ParseStream(text);
    text->Close();
    return result;
}

int XEKBindPart(CXEKDocContext* context, const wchar_t* partPath, const CXEKElementDesc* root, void* object,
                CXEKSaxHandler** running, const CXEKPartKey* key, IEosStream* text)
{
    if (context == nullptr || root == nullptr)
        return EngineResult::kFailed;
    // A part read while another is bound (a signature part from the
    // security part) leaves the outer part's location as it found it.
    CXEKDiagLog& log = context->GetDiagLog();
    const CWideString outer = log.GetLocation();
    log.SetLocation(partPath);
    int result = EngineResult::kOk;
    {
        // The handler keeps a pointer to the log and is gone at the end of this block, before the
        // outer location is put back.
        CXEKSaxHandler handler(root, object, &log);
        if (running != nullptr)
            *running = &handler;
        // User data travels as void*, which loses the type, so the handler is converted to
        // IXEKSaxUserData first and the pointer holds the address of that base.
        if (text != nullptr)
            result = XEKParsePartText(text, &handler, static_cast<IXEKSaxUserData*>(&handler));
        else
            result = key != nullptr
                         ? context->ParsePart(partPath, *key, &handler, static_cast<IXEKSaxUserData*>(&handler))
                         : context->ParsePartDefault(partPath, &handler, static_cast<IXEKSaxUserData*>(&handler));
        // Finish has to run while the handler still exists. The caller's pointer is then cleared,
        // since it would otherwise point at a destroyed local.
        if (running != nullptr) {
            if (result != EngineResult::kOk)
                handler.Finish();
            *running = nullptr;
        }
    }
    log.SetLocation(outer.GetString());
    return result;
}

int XEKLoadPart(CXEKDocContext* context, const wchar_t* partPath, XEKSchemaGetter schema, void* object,
                const XEKPartLoadCodes& codes, const CXEKPartKey* key, IEosStream* text)
{
    if (context == nullptr)
        return codes.noContext;
    CXEKSchemaSet* set = context->GetSchemaSet();
    // A missing schema set and a set without this root both end in codes.noSchema.
    const CXEKElementDesc* root = set != nullptr ? (set->*schema)() : nullptr;
    if (root == nullptr)
        return codes.noSchema;
    return EngineResult::Propagate(XEKBindPart(context, partPath, root, object, nullptr, key, text), codes.parseFailed);
}
