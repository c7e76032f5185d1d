// Character-set conversion between the engine's wide text (UTF-32 in 32-bit
// wchar_t) and narrow text. Every conversion goes through one of two
// process-wide tables of iconv converters, each opened on first use and kept
// for the life of the process:
//   - the general table (CodeConvert): wide strings, file paths, the narrow and
//     UTF-8 text of the format engines;
//   - the layout table (CodeConvert2): the layout engine's resource files, so a
//     layout conversion never waits for one of the rest of the engine.
// Each table serialises its conversions behind its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

// Code pages understood by the code-page conversions. Any number not listed
// here means the locale's code set.
constexpr int kCodePageLocale = 0;
constexpr int kCodePageUTF8 = 1;
constexpr int kCodePageShiftJIS = 932;
constexpr int kCodePageGBK = 936;
constexpr int kCodePageJohab = 949;
constexpr int kCodePageBig5 = 950;

// Direction argument of CodePageToConverter.
constexpr int kConvertEncode = 0; // wide -> narrow
constexpr int kConvertDecode = 1; // narrow -> wide

// Encodings of the layout table's allocating conversions; any other number
// means the locale's code set.
constexpr int kLayoutEncodingUTF8 = 1;
constexpr int kLayoutEncodingGBK = 2;
constexpr int kLayoutEncodingBig5 = 3;

// Converters of the general table.
enum CodeConverter {
    kConvLocaleToWide = 0,
    kConvGBKToWide = 1,
    kConvBig5ToWide = 2,
    kConvShiftJISToWide = 3,
    kConvJohabToWide = 4,
    kConvUTF8ToWide = 5,
    kConvWideToLocale = 6,
    kConvWideToGBK = 7,
    kConvWideToBig5 = 8,
    kConvWideToShiftJIS = 9,
    kConvWideToJohab = 10,
    kConvWideToUTF8 = 11,
    kConvLocaleToUTF8 = 12,
    kConvLocaleToUCS2 = 13,
    kCodeConvertCount = 14
};

// Converters of the layout table.
enum CodeConverter2 {
    kConv2LocaleToWide = 0,
    kConv2GBKToWide = 1,
    kConv2Big5ToWide = 2,
    kConv2UTF8ToWide = 3,
    kConv2WideToLocale = 4,
    kConv2WideToGBK = 5,
    kConv2WideToBig5 = 6,
    kConv2WideToUTF8 = 7,
    kConv2LocaleToUTF8 = 8,
    kConv2LocaleToUTF16 = 9,
    kCodeConvert2Count = 10
};

// The two converter tables.
enum CodeConvertTableId { kCodeConvertTable = 0, kCodeConvertTable2 = 1 };

// One iconv call on a converter of the general table, under the table's lock.
// Advances the pointers and counts as iconv does and returns iconv's result;
// -1 for an unknown converter number (pointers untouched), a converter that
// cannot be opened, or a conversion error. After a conversion error errno is
// iconv's: E2BIG when the output was too small, EILSEQ or EINVAL for bad input.
int CodeConvert(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft);
// The same on the layout table.
int CodeConvert2(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft);

// Converter number of the general table for a code page; direction
// kConvertDecode (narrow -> wide) or kConvertEncode (wide -> narrow).
int CodePageToConverter(int codePage, int direction);

// The locale's code set name ("UTF-8" when the locale names none). The first
// call sets the process's character-type locale from the environment. The
// first copy serves the general table, the second the layout table.
const char* GetLocaleCodeset();
const char* GetLocaleCodesetW();

// The code set part of a locale name such as "zh_CN.utf8@euro": the text after
// '.', cut at '@', letters upper-cased; "UTF-8" when the name has no '.' or is
// null. Writes at most outSize - 1 characters and a terminator.
void LocaleNameToCodeset(const char* localeName, char* out, size_t outSize);

// Convert into the caller's buffer with the code page's converter; the result
// is CodeConvert's. Nothing is terminated.
int ConvertMultiByteToWide(const char* in, int inBytes, wchar_t* out, int outChars, int codePage);
int ConvertWideToMultiByte(const wchar_t* in, int inChars, char* out, int outBytes, int codePage);

// Allocating UTF-8 conversions. A count of -1 takes the text up to its
// terminator. The result is a new[] array with a terminator; the return value
// is its length in characters (bytes), or -1 with *result null for null text,
// a count below -1 or a conversion error.
int UTF8ToWideAlloc(wchar_t** result, const char* text, int byteCount);
int WideToUTF8Alloc(char** result, const wchar_t* text, int count);

// Decodes UTF-8 into wide characters exactly as the UTF-8 converter of the
// tables does (same characters accepted, same stopping points), without its
// lock and several times faster; for the bulk conversions of whole texts.
// iconv's contract: advances the pointers over what was converted (outLeft
// counts characters) and returns 0, or -1 with errno E2BIG (output full),
// EILSEQ (invalid sequence) or EINVAL (sequence cut off by the end of input).
int DecodeUTF8(const char** in, size_t* inLeft, wchar_t** out, size_t* outLeft);

// Appends one code point to out as UTF-8 (one to four bytes). A value that
// is no character (a surrogate, above U+10FFFF) is written as U+FFFD, so the
// output is always valid UTF-8.
void AppendUTF8(std::string& out, uint32_t codePoint);

// The UTF-8 an XML parser hands out, decoded into the buffer from offset on
// (grown as needed) and terminated: one wide character per character, also
// beyond U+FFFF. Decoding stops at anything that is not UTF-8. The offset of
// the terminator. Throws std::bad_alloc when the buffer cannot grow.
size_t WidenUTF8Into(std::vector<wchar_t>& buffer, const char* utf8, size_t length, size_t offset);
// The same into room characters at out (room at least one more than the
// characters of the text: its length + 1 is always enough); the end of
// what was written, where the terminator went.
wchar_t* WidenUTF8To(wchar_t* out, size_t room, const char* utf8, size_t length);

// One decoding step with iconv's contract (DecodeUTF8, or a code page's
// converter wrapped alike).
using DecodeStep = int (*)(const char** in, size_t* inLeft, wchar_t** out, size_t* outLeft);
// Decodes all size bytes into out, which has room for size characters (no
// encoding here makes more characters than bytes), putting U+FFFD for each
// byte that starts no valid sequence. The number of characters written, or
// -1 when the step fails for another reason.
long DecodeReplacing(DecodeStep step, const unsigned char* data, size_t size, wchar_t* out);

// Narrow text to wide, for file names and text of undeclared encoding: when
// the code page's converter fails, the rest of the text is tried as GBK,
// UTF-8, Big5, Shift-JIS and Johab in turn. A new[] array, or null.
wchar_t* NarrowToWidePath(const char* text, int codePage);
// Wide text to narrow, the form handed to the platform's file functions with
// code page 0. A new[] array, or null for null text or a conversion error.
char* WideToNarrowPath(const wchar_t* text, int codePage);

// The layout table's allocating conversions (kLayoutEncoding*), without
// fallback. New[] arrays, or null.
wchar_t* MultiByteToWideAlloc(const char* text, int encoding);
char* WideToMultiByteAlloc(const wchar_t* text, int encoding);

// The handle of a table's converter, opened on first use; (iconv_t)-1 when the
// number is out of range or the converter cannot be opened (a failed open is
// remembered and not retried).
iconv_t CodeConvertTableOpen(CodeConvertTableId table, int converter);
// Closes every opened handle of the table (run at process exit).
void CodeConvertTableClose(CodeConvertTableId table);
