// The engine's document factory: the entry functions that hand out and take
// back document objects.
#include <new>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"

int DPKNewDocument(IDPKDoc** document)
{
    if (!DPKIsStarted())
        return kDPKNotStarted;
    auto* doc = new (std::nothrow) CDPKDoc;
    *document = doc;
    return doc != nullptr ? kDPKOk : kDPKOutOfMemory;
}

int DPKDeleteDocument(IDPKDoc** document)
{
    if (document != nullptr && *document != nullptr) {
        (*document)->Delete();
        *document = nullptr;
    }
    return kDPKOk;
}
