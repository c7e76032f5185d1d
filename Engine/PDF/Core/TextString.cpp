/*
 * Turns PDF text-string bytes and code point arrays into wide text. DPKDecodeTextString looks at
 * the first two bytes: a byte order mark leads to DecodeUTF16, anything else goes through the
 * PDFDocEncoding table, with DecodeGBK as the fallback, which itself ends in DecodeUTF16. The two
 * code point functions check the whole array before they touch their output.
 */
#include "Engine/PDF/Core/TextString.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Core/CodeTable.h"

namespace {

// 0 is refused because it would end a zero-terminated text early, D800 to DFFF because they are
// only halves of UTF-16 pairs.
bool IsCharacter(uint32_t code) { return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

void DecodeUTF16(CByteSpan units, bool bigEndian, CWideString& out)
{
    std::vector<wchar_t> text;
    text.reserve(units.Size() / 2 + 2);
    const auto unitAt = [&units, bigEndian](size_t i) {
        // U8 past the end is 0: a last odd byte pairs with 0.
        const uint32_t first = units.U8(i);
        const uint32_t second = units.U8(i + 1);
        return bigEndian ? (first << 8) | second : first | (second << 8);
    };
    for (size_t i = 0; i < units.Size(); i += 2) {
        uint32_t unit = unitAt(i);
        // A surrogate pair is one character beyond U+FFFF in the wide text.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < units.Size()) {
            // A high unit with no low unit after it is stored as it stands, and the next unit is
            // then decoded by itself.
            const uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text.push_back(wchar_t(unit));
    }
    text.push_back(L'\0');
    out = text.data();
}

// The whole string as GBK, replacing whatever PDFDocEncoding gave.
void DecodeGBK(const std::string& bytes, CWideString& out)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    if (service == nullptr) {
        out.Clear();
        return;
    }
    // The first call, without a buffer, measures; the second fills. Both results are used as byte
    // counts, and the 2 spare bytes keep the buffer from being empty when the measure is 0 or
    // negative.
    int size = service->MultiByteToUTF16LE(kCodePageGBK, bytes.c_str(), nullptr, 0);
    std::vector<uint8_t> utf16(size_t(size > 0 ? size : 0) + 2, 0);
    int written = service->MultiByteToUTF16LE(kCodePageGBK, bytes.c_str(), utf16.data(), int(utf16.size()));
    CByteSpan units(utf16.data(), size_t(written > 0 ? written : 0));
    DecodeUTF16(units, false, out);
}

} // namespace

void DPKDecodeTextString(const uint8_t* bytes, CWideString& out, int length)
{
    CByteSpan text(bytes, length > 0 ? size_t(length) : 0);
    if (text.Size() >= 2 &&
        ((text.U8(0) == 0xFE && text.U8(1) == 0xFF) || (text.U8(0) == 0xFF && text.U8(1) == 0xFE))) {
        DecodeUTF16(text.Sub(2), text.U8(0) == 0xFE, out);
        return;
    }
    // The string ends at its first zero byte, and never past its length.
    size_t end = 0;
    while (end < text.Size() && text.U8(end) != 0)
        ++end;
    CDPKDocEncodingConverter* table = CDPKDocEncodingConverter::Get();
    std::vector<wchar_t> decoded;
    decoded.reserve(end + 1);
    for (size_t i = 0; i < end; ++i) {
        uint16_t c = table != nullptr ? table->Convert(text.U8(i)) : 0;
        if (c == 0) {
            DecodeGBK(std::string(reinterpret_cast<const char*>(text.Data()), end), out);
            return;
        }
        decoded.push_back(wchar_t(c));
    }
    decoded.push_back(L'\0');
    out = decoded.data();
}

std::unique_ptr<wchar_t[]> DPKDecodeTextCopy(const uint8_t* bytes, int length)
{
    CWideString wide;
    DPKDecodeTextString(bytes, wide, length);
    // An empty string may have no buffer; the literal stands in for it, so the caller gets a
    // terminated copy and not null.
    const wchar_t* chars = wide.GetString() != nullptr ? wide.GetString() : L"";
    const size_t count = std::wcslen(chars);
    auto copy = std::make_unique<wchar_t[]>(count + 1);
    std::wmemcpy(copy.get(), chars, count + 1);
    return copy;
}

bool DPKAppendCodePoints(const uint32_t* codes, int count, std::wstring& out)
{
    if (codes == nullptr || count <= 0)
        return true;
    for (int i = 0; i < count; ++i) {
        if (!IsCharacter(codes[i]))
            return false;
    }
    // Appending the code points as an iterator range of another type would
    // build a temporary string for every run.
    try {
        // Only resize can throw here, and it leaves out unchanged when it does.
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(count));
        std::copy(codes, codes + count, out.begin() + static_cast<std::ptrdiff_t>(start));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool DPKAssignCodePoints(const uint32_t* codes, int count, CWideString& out)
{
    // A null or empty array clears out here, whereas DPKAppendCodePoints leaves its text alone.
    if (codes == nullptr || count <= 0) {
        out.Clear();
        return true;
    }
    // Checked before Allocate: 0x41 followed by 0xD800 answers false with the old text still in
    // out.
    for (int i = 0; i < count; ++i) {
        if (!IsCharacter(codes[i]))
            return false;
    }
    wchar_t* text = out.Allocate(static_cast<uint32_t>(count));
    if (text == nullptr)
        return false;
    std::copy(codes, codes + count, text);
    return true;
}
