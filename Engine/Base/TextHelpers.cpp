#include "Engine/Base/TextHelpers.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

void UnescapeBackslashes(CWideString& text)
{
    const wchar_t* in = text.GetString();
    const size_t length = static_cast<size_t>(text.GetLength());
    if (std::wcschr(in, L'\\') == nullptr)
        return;
    std::wstring out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (in[i] != L'\\') {
            out.push_back(in[i]);
            continue;
        }
        const size_t after = length - i - 1;
        if (after == 0)
            break;
        if (in[i + 1] == L'\\') {
            out.push_back(L'\\');
            ++i;
            continue;
        }
        if (after < 4)
            break;
        wchar_t value = 0;
        for (size_t k = 1; k <= 4; ++k)
            value = static_cast<wchar_t>(value * 16 + HexDigitValue(in[i + k]));
        out.push_back(value);
        i += 4;
    }
    text = out.c_str();
}

int FindCharNotEqual(const char* text, int start, char c)
{
    if (text == nullptr || start < 0)
        return -1;
    // Walk up to start first, so that a start past the end reads nothing
    // beyond the terminator.
    for (int i = 0; i < start; ++i) {
        if (text[i] == 0)
            return -1;
    }
    for (int i = start; text[i] != 0; ++i) {
        if (text[i] != c)
            return i;
    }
    return -1;
}

int CopyDataRecord(const CDataRecord& source, CDataRecord& destination)
{
    if (&source == &destination)
        return EngineResult::kOk;
    destination.data.reset();
    destination.length = 0;
    if (source.data != nullptr && source.length > 0) {
        destination.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(source.length)]);
        if (destination.data == nullptr)
            return EngineResult::kOutOfMemory;
        std::memcpy(destination.data.get(), source.data.get(), static_cast<size_t>(source.length));
        destination.length = source.length;
    }
    size_t n = 0;
    while (n + 1 < kDataRecordNameSize && source.name[n] != 0) {
        destination.name[n] = source.name[n];
        ++n;
    }
    destination.name[n] = 0;
    return EngineResult::kOk;
}
