#include "Classes/Kit/Core/DocEngine.h"

#include "Platform/Foundation/Text.h"

#include <new>

wchar_t* CMKDocEngine::allocWCharWithString(std::u16string_view text)
{
    const std::wstring wide = pf::ToWide(text);
    wchar_t* out = new (std::nothrow) wchar_t[wide.size() + 1];
    if (out == nullptr)
        return nullptr;
    wide.copy(out, wide.size());
    out[wide.size()] = L'\0';
    return out;
}

void CMKDocEngine::deallocWChar(wchar_t* text) { delete[] text; }
