#include "Classes/Kit/Core/DocEngine.h"

#include "Platform/Foundation/Text.h"

#include <new>

wchar_t* CMKDocEngine::allocWCharWithString(std::u16string_view text)
{
    // Converted straight into the engine's array: a pair makes one
    // character, so the text's length is enough.
    wchar_t* out = new (std::nothrow) wchar_t[text.size() + 1];
    if (out == nullptr)
        return nullptr;
    out[pf::ToWide(text, out)] = L'\0';
    return out;
}

void CMKDocEngine::deallocWChar(wchar_t* text) { delete[] text; }
