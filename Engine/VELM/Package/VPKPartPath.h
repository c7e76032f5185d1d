// Normalisation of the part paths given to a package: every operation turns
// the caller's path into the one form under which parts are indexed.
#pragma once

#include "Engine/Base/WideString.h"

// Part paths are shorter than this many characters.
constexpr int kVPKMaxPartPath = 260;

// A path not beginning with '/' or '\' is taken relative to folder (which
// ends with '/'). Both separators become '/', doubled separators collapse,
// "." components are dropped and ".." removes the component before it; a
// trailing '/' stays, so such a path names a folder. 5050 for an empty or
// too long path, a character a part name may not hold (control characters
// 0, TAB, LF, CR and " | * : < > ?) or a component that begins or ends with a
// space; a location code for ".." at the root.
int NormalizePartPath(const CWideString& path, const CWideString& folder, CWideString* out);
