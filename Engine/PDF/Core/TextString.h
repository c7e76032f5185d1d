// Decoding of PDF text strings (document information, outline titles,
// optional-content names, every string object's Unicode text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Base/WideString.h"

// length bytes of a text string into out:
//   - FE FF: UTF-16BE from byte 2 on; FF FE: UTF-16LE. A last odd byte pairs
//     with a missing byte of 0; a surrogate pair becomes one character; a zero
//     unit ends the text.
//   - otherwise PDFDocEncoding up to the first zero byte or length. When one
//     of its bytes has no PDFDocEncoding character (also every byte when the
//     table is missing), the string is taken as GBK instead: the whole string
//     through the code-page service in code page 936.
void DPKDecodeTextString(const uint8_t* bytes, CWideString& out, int length);

// The same into a zero-terminated copy the caller owns (outline titles,
// annotation texts).
std::unique_ptr<wchar_t[]> DPKDecodeTextCopy(const uint8_t* bytes, int length);

// The characters of a code point array as wide text (one character per
// code point); false, appending nothing, when one of them is no character
// (a surrogate, 0 or beyond U+10FFFF).
bool DPKAppendCodePoints(const uint32_t* codes, int count, std::wstring& out);
// The same as the whole of a wide string, which is left as it was when
// they do not all make characters or memory runs out.
bool DPKAssignCodePoints(const uint32_t* codes, int count, CWideString& out);
