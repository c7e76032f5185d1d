// UTF-8 and wide strings of whole texts, for builders and test messages;
// empty for a text that does not convert.
#pragma once

#include <memory>
#include <string>

#include "Engine/Base/Charset.h"

inline std::string Utf8Text(const std::wstring& text)
{
    char* utf8 = nullptr;
    const int length = WideToUTF8Alloc(&utf8, text.c_str(), static_cast<int>(text.size()));
    const std::unique_ptr<char[]> owned(utf8);
    return length > 0 ? std::string(utf8, static_cast<size_t>(length)) : std::string();
}

inline std::wstring WideText(const std::string& utf8)
{
    wchar_t* wide = nullptr;
    const int length = UTF8ToWideAlloc(&wide, utf8.c_str(), static_cast<int>(utf8.size()));
    const std::unique_ptr<wchar_t[]> owned(wide);
    return length > 0 ? std::wstring(wide, static_cast<size_t>(length)) : std::wstring();
}
