// The property table: each recognised declaration of a rule written into the
// field of the rule's CEPKStyle that its property names.
#pragma once

#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/CssPropertyIds.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"

class IEPKStyleHost;

// The declarations of one rule, read in order into one record. Later
// declarations override earlier ones field by field.
class CEPKDeclarationReader {
public:
    // Images resolve against basePath inside the package (either may be
    // null: paths then stay unresolved or without items).
    CEPKDeclarationReader(IEPKStyleHost* host, const wchar_t* basePath) : m_host(host), m_basePath(basePath) {}

    // One declaration. Unknown properties and "src" are skipped; any other
    // makes its group (the rule then counts as setting something) and
    // parses the value, a null or empty value leaving the field as it was.
    // True when the property was recognised.
    bool Apply(CEPKStyle& style, EPKRange name, EPKRange value);
    // Writes what the rule's declarations built up across several
    // declarations (the family list); call once after the last Apply.
    void Finish(CEPKStyle& style);
    // True once a value was read against the base path (a url in an image
    // property): the same declarations read elsewhere may give other paths
    // and items.
    bool UsedBasePath() const { return m_usedBasePath; }

private:
    void ApplyProperty(CEPKStyle& style, int property, EPKRange value);
    // The properties of the groups whose values need the reader's own state
    // (the family runs, the style host and base path of images).
    void ApplyFontProperty(CEPKStyle& style, int property, EPKRange value);
    void ApplyBackgroundProperty(CEPKStyle& style, int property, EPKRange value);
    void ApplyListProperty(CEPKStyle& style, int property, EPKRange value);
    // The base path is about to be handed to an image parser for value.
    void NoteBasePath(EPKRange value);

    IEPKStyleHost* m_host;
    const wchar_t* m_basePath;
    // The family lists of the rule's font-family declarations in order,
    // from the last font shorthand on; the later list comes first in the
    // result. Kept apart so that many declarations cost linear time.
    std::vector<std::vector<CWideString>> m_familyRuns;
    bool m_familiesTouched = false;
    bool m_usedBasePath = false;
};
