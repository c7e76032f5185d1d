// The last step of every reader of a VELM XML part: the part is bound onto
// its model object with the root descriptor of its part type, its problems
// logged under the part's path.
#pragma once

#include <vector>

#include "Engine/Base/WideString.h"

class CXEKDocContext;
class CXEKElementDesc;
class CXEKSchemaSet;

class CXEKSaxEvents;
class CXEKSaxHandler;
class IEosStream;
struct CXEKPartKey;

// The XML text of a part held in memory under the part's path: a model
// written by its own writers and read back into a copy is read from here
// instead of the package, so the copy holds what the model holds now.
struct XEKPartText {
    CWideString path;
    IEosStream* text = nullptr;
};
using XEKPartTexts = std::vector<XEKPartText>;

// The text held for the path; null without texts or when none is held.
IEosStream* XEKFindPartText(const XEKPartTexts* texts, const CWideString& path);

// Parses the XML text from its start into the handler: 0, or the stream's
// or the parser's status (8 without memory).
int XEKParsePartText(IEosStream* text, CXEKSaxEvents* handler, void* userData);

// 0 or the parse status; 1 when the context or root is missing (the
// caller turns it into its own location code). With running given, the
// handler is put there for the parse (so a hook can end it early), and a
// parse that fails closes its open elements into their parents instead of
// discarding them: a loader that handed out objects while the part was read
// keeps them alive. A part of an enciphered document is read with its key
// (none: as stored). With text given the part is read from that XML text
// and not from the package.
int XEKBindPart(CXEKDocContext* context, const wchar_t* partPath, const CXEKElementDesc* root, void* object,
                CXEKSaxHandler** running = nullptr, const CXEKPartKey* key = nullptr, IEosStream* text = nullptr);

// The codes a part loader reports when it has no context, when the schema
// set answers no root for its part type, and when the binding fails.
struct XEKPartLoadCodes {
    int noContext;
    int noSchema;
    int parseFailed;
};

using XEKSchemaGetter = const CXEKElementDesc* (CXEKSchemaSet::*)();

// Binds the part with the root `schema` answers from the context's schema
// set: 0, the parse status, or the caller's code for what stopped it.
int XEKLoadPart(CXEKDocContext* context, const wchar_t* partPath, XEKSchemaGetter schema, void* object,
                const XEKPartLoadCodes& codes, const CXEKPartKey* key = nullptr, IEosStream* text = nullptr);
