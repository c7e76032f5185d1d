// The font faces of a package: a registry of font families by name, each
// with its faces (a style and a weight, and for an embedded font the package
// files that hold it), filled by @font-face blocks and by every resolution of
// a family name. A style's family list is resolved to one face per family;
// the book host realises a face with sources from its first font file and
// one without sources by its family name.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"

class IEPKStyleHost;
struct EPKFontGroup;
struct EPKManifestItem;
struct EPKFontFamily;

struct EPKFontFace {
    int Id = 0;                          // from the package's sequence counter
    const wchar_t* FamilyName = nullptr; // the family's name; not owned
    int Generic = 0;                     // 1 serif ... 5 monospace; 0 any other name
    int FontStyle = 1;                   // as requested: 0 unset, 1 normal, 2 italic, 3 oblique
    int Weight = 400;                    // as requested: 0 unset, else 100 to 900
    bool HasSources = false;             // set once the face had font files; never cleared
    std::vector<EPKManifestItem*> Sources; // font files in "src" order; the manifest's
    EPKFontFamily* Family = nullptr;
};

struct EPKFontFamily {
    CWideString Name; // as written, white space collapsed
    std::vector<std::unique_ptr<EPKFontFace>> Faces;
};

// Family names compare character by character, case-sensitively.
using EPKFontFamilies = std::map<CWideString, std::unique_ptr<EPKFontFamily>, CWideStringLess>;

// Finds or makes one face per family of the group. When the group's face
// list starts empty it receives the faces in the order of the families. With
// sources (even an empty list) each face's sources become a copy of them;
// without, a face with no sources borrows those of a sibling face of the
// same italics and the same side of weight 600. With front, each face found
// is put at the front of the list. A family that cannot be allocated is
// skipped.
void ResolveFontFaces(IEPKStyleHost* host, EPKFontGroup* group, const std::vector<EPKManifestItem*>* sources,
                      bool front);
