// IEPKChapterHost: what the chapter reader asks of the book whose chapters it
// reads, beyond the style system's needs: the parser of the book's sheets,
// the documents frames name, and the items links lead to. The reader works on
// the book through this interface alone, so it sits below the package that
// drives it and never includes it.
#pragma once

#include "Engine/EPUB/Style/IEPKStyleHost.h"

class CEPKCssParser;
struct EPKLinkTarget;
struct EPKSpineEntry;

class IEPKChapterHost : public IEPKStyleHost {
public:
    // The parser of the book's style sheets; null only when memory ran out
    // when the book was made.
    virtual CEPKCssParser* CssParser() = 0;
    // The document entry of a frame's source: the spine's entry for that
    // item, or a new one (never parsed) that is queued to be parsed after the
    // current chapter. Throws std::bad_alloc.
    virtual EPKSpineEntry* FindOrAddDocumentEntry(EPKManifestItem* item) = 0;
    // Splits the target's path at "#" into the book's item for the file
    // (null when the book has none) and the anchor.
    virtual void ResolveTarget(EPKLinkTarget& target) const = 0;

protected:
    ~IEPKChapterHost() = default;
};
