// IEPKStyleHost: what the style system asks of the book whose sheets it
// reads. The CSS parser, the rule store, the cascade and the font-face
// registry work on the book through this interface alone, so they sit below
// the package that drives them and never include it.
#pragma once

#include "Engine/EPUB/Style/FontFaces.h"

class CEPKRuleStore;
class CWideString;
class CZipArchive;
struct EPKManifestItem;
struct EPKStyleSheet;

class IEPKStyleHost {
public:
    // The rule store of the book's rules and style records.
    virtual CEPKRuleStore& RuleStore() = 0;
    // Sheet, style and face ids; the first is 1.
    virtual int NextSequenceId() = 0;
    // The archive external sheets are read from; null when there is none.
    virtual CZipArchive* Archive() = 0;
    // The sheet record of a path, made (new id, no imports, not loaded) when
    // the path is new; *made tells which. Null when memory runs out.
    virtual EPKStyleSheet* FindOrAddStyleSheet(const CWideString& path, bool* made) = 0;
    // The item of a file a style refers to: the book's, or a new one of that
    // media kind when the archive holds the file but the manifest does not
    // list it (null when the archive lacks it too). An item found with media
    // kind 0 takes the given kind. Throws std::bad_alloc.
    virtual EPKManifestItem* FindOrAddResource(const CWideString& path, int mediaKind) = 0;
    // The registry of font families and their faces.
    virtual EPKFontFamilies& FontFamilies() = 0;

protected:
    ~IEPKStyleHost() = default;
};
