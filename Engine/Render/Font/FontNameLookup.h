// The road from a font name to a font file in the registry, taken alike by
// every font cache (the PDF and layout cache, the VELM document cache), so
// that one name finds one file whichever engine asks.
//
// The steps, in order; each caller chooses the optional ones:
//   kByName        the name itself, with the style bits asked (a face of the
//                  family that carries them may answer)
//   kBySubstitute  the registry's substitute of the name (option
//                  kLookupSubstitution), with the style bits asked
//   kByFamilyWord  "TimesNewRomanPS-BoldMT": the family word before the dash
//                  without "PS", when the registry knows it as a family; the
//                  style word after it, without "MT", gives the style bits
//                  (option kLookupLooseNames)
//   kByFamilyInName  a family whose name or alias occurs in the name, for
//                  names without "Arial" (option kLookupLooseNames)
// A caller that cannot open the file a step answered may go on from the
// next step.
#pragma once

#include "Engine/Base/WideString.h"

class IFontRegistry;

enum FontLookupStep {
    kLookupNone = 0,
    kByName = 1,
    kBySubstitute = 2,
    kByFamilyWord = 3,
    kByFamilyInName = 4,
};

enum FontLookupOption {
    kLookupSubstitution = 1,
    kLookupLooseNames = 2,
};

struct FontFileOfName {
    CWideString path;
    // The name the file was found under: the asked name, its substitute, the
    // family word or the family found in the name. After a failed lookup,
    // the substitute when the name has one (its file was not found), else
    // empty.
    CWideString name;
    // The style bits left to simulate (kByName, kBySubstitute), or those of
    // the style word (kByFamilyWord); else the bits asked.
    int style = 0;
    FontLookupStep step = kLookupNone;
};

// Looks the name up from step `from` on; the step that answered, kLookupNone
// when none did (also for a null registry or an empty name).
FontLookupStep FindFontFileOfName(IFontRegistry* registry, const wchar_t* name, int options, int style,
                                  FontLookupStep from, FontFileOfName* found);
