// The kit's string bridge to the engines: platform text (UTF-16) into the
// zero-terminated strings an engine call takes, UTF-32 wide strings and
// UTF-8 bytes, each new and owned by the caller until its dealloc. The
// annotation stores, the engines' adapters and the scene all hand text to
// the engines through it.
#pragma once

#include <cstddef>
#include <string_view>

class CMKStringBridge {
public:
    CMKStringBridge() = delete;

    // A new zero-terminated UTF-32 copy of text for an engine call, owned by
    // the caller until deallocWChar; null only when memory is exhausted.
    static wchar_t* allocWCharWithString(std::u16string_view text);
    // Frees a string from allocWCharWithString; null is allowed.
    static void deallocWChar(wchar_t* text);
    // A new zero-terminated UTF-8 copy (sized by its UTF-8 bytes, so any
    // text fits), owned by the caller until deallocChar; null only when
    // memory is exhausted. byteLength, when given, gets the bytes without
    // the terminator.
    static char* allocCharWithString(std::u16string_view text, size_t* byteLength = nullptr);
    static void deallocChar(char* text);
};
