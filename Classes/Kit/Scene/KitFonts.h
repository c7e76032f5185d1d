// The kit's own fonts for the engines the engine set starts
// (Engine/Set/EngineSet.h): its two default fonts registered by name, and the
// system's fonts put off until a book first looks a font up.
#pragma once

#include <string>

// The kit's default fonts as the engines are given them.
struct CMKDefaultFonts {
    std::u16string ansiName, ansiPath;
    std::u16string gbName, gbPath;
};

// Registers the default fonts with the started engines (the VELM and PDF
// engines share one font registry) and leaves the system's fonts to the
// first lookup of a font.
void RegisterKitFonts(const CMKDefaultFonts& fonts);
