// The fonts the system's font configuration (fontconfig) knows, for engines
// that take font files by name: every listed family under its own name, and
// the file that best matches a family name. The PDF engine registers them
// with DPKSetSetting; any engine with a (name, path) registration can.
#pragma once

#include "Engine/Base/WideString.h"

#include <cstdint>

class CFontRegistry;

// An engine's registration of a font file under a name; its result is not
// looked at.
using SystemFontRegistrar = int (*)(const wchar_t* name, const wchar_t* path);

// Hands every font fontconfig lists to the registrar under its family name;
// a family of several files is handed its plain face (upright, the weight and
// width nearest regular), the first listed of equals. The number of families
// handed over.
int RegisterSystemFonts(SystemFontRegistrar registrar);
// The same into a registry, once for its life: the first call lists
// fontconfig's fonts into it, later ones (from any engine sharing it) add
// nothing and answer 0.
int RegisterSystemFonts(CFontRegistry* registry);
// Into the process's shared registry (FontRegistry.h); 0 while nobody holds
// it.
int RegisterSystemFontsShared();

// The file fontconfig matches best for a family name ("DejaVu Sans"); empty
// when it matches none.
CWideString FindSystemFontFile(const char* family);

// The file of an installed face that covers the character, the one
// fontconfig ranks first for it; empty when no installed face does. Answers
// are kept for the process.
CWideString FindSystemFontFileForChar(uint32_t character);
