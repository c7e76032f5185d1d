// The kit's document engine as the annotation stores see it: the bridge that
// hands platform text to the engine, whose interfaces take zero-terminated
// 32-bit wide strings, and the count of the kit's open documents.
#pragma once

#include <string>

class CMKDocEngine {
public:
    // A new zero-terminated UTF-32 copy of text for an engine call, owned by
    // the caller until deallocWChar; null only when memory is exhausted.
    static wchar_t* allocWCharWithString(std::u16string_view text);
    // Frees a string from allocWCharWithString; null is allowed.
    static void deallocWChar(wchar_t* text);

    // Every format engine counts its book from a successful open to its
    // close: while one is open the kit stops no engine, since a book that
    // outlives its engine's stop cannot be destroyed safely.
    static void documentOpened();
    static void documentClosed();
    static int openDocumentCount();
};
