#include "Engine/VELM/Binding/BindPart.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

int XEKBindPart(CXEKDocContext* context, const wchar_t* partPath, const CXEKElementDesc* root, void* object,
                CXEKSaxHandler** running, const CXEKPartKey* key)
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
        CXEKSaxHandler handler(root, object, &log);
        if (running != nullptr)
            *running = &handler;
        result = key != nullptr
                     ? context->ParsePart(partPath, *key, &handler, static_cast<IXEKSaxUserData*>(&handler))
                     : context->ParsePartDefault(partPath, &handler, static_cast<IXEKSaxUserData*>(&handler));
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
                const XEKPartLoadCodes& codes, const CXEKPartKey* key)
{
    if (context == nullptr)
        return codes.noContext;
    CXEKSchemaSet* set = context->GetSchemaSet();
    const CXEKElementDesc* root = set != nullptr ? (set->*schema)() : nullptr;
    if (root == nullptr)
        return codes.noSchema;
    return EngineResult::Propagate(XEKBindPart(context, partPath, root, object, nullptr, key), codes.parseFailed);
}
