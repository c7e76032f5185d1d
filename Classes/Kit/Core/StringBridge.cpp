#include "Classes/Kit/Core/StringBridge.h"

#include "Platform/Foundation/Text.h"

#include <cstring>
#include <new>
#include <string>

wchar_t* CMKStringBridge::allocWCharWithString(std::u16string_view text)
{
    // Converted straight into the engine's array: a pair makes one
    // character, so the text's length is enough.
    wchar_t* out = new (std::nothrow) wchar_t[text.size() + 1];
    if (out == nullptr)
        return nullptr;
    out[pf::ToWide(text, out)] = L'\0';
    return out;
}

void CMKStringBridge::deallocWChar(wchar_t* text) { delete[] text; }

char* CMKStringBridge::allocCharWithString(std::u16string_view text, size_t* byteLength)
{
    // Sized by the UTF-8 form itself: a character of the text may take up
    // to three bytes for its one UTF-16 unit, so the text's length is not
    // enough for a password of Chinese characters.
    const std::string utf8 = pf::ToUTF8(text);
    char* out = new (std::nothrow) char[utf8.size() + 1];
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, utf8.data(), utf8.size());
    out[utf8.size()] = '\0';
    if (byteLength != nullptr)
        *byteLength = utf8.size();
    return out;
}

void CMKStringBridge::deallocChar(char* text) { delete[] text; }
