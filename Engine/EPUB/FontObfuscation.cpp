#include "Engine/EPUB/FontObfuscation.h"

#include <openssl/evp.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kIdpfAlgorithm[] = L"http://www.idpf.org/2008/embedding";
constexpr wchar_t kLegacyAlgorithm[] = L"http://ns.adobe.com/pdf/enc#RC";
constexpr wchar_t kUuidScheme[] = L"urn:uuid:";

// Both lengths are whole multiples of their key's length: 1040 is 52 times 20, and 1024 is 64
// times 16.
constexpr size_t kIdpfLength = 1040;
constexpr size_t kLegacyLength = 1024;
constexpr size_t kSha1Length = 20;
constexpr size_t kUuidLength = 16;

bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The first byte tells the length of the sequence and each later byte carries six bits. For
// example, 0xE9 becomes 0xC3 (0xC0 with 0xE9 >> 6 = 3) and 0xA9 (0x80 with the low bits 0x29).
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

size_t IdpfKey(const CWideString& identifier, uint8_t key[20])
{
    std::string text;
    for (int i = 0; i < identifier.GetLength(); ++i) {
        const wchar_t c = identifier[static_cast<uint32_t>(i)];
        // White space is dropped wherever it stands, not just at the ends, because the digest must
        // be taken over the same bytes that made the key.
        if (!IsXmlSpace(c))
            AppendUtf8(text, static_cast<uint32_t>(c));
    }
    if (text.empty())
        return 0;
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), key, &length, EVP_sha1(), nullptr) != 1 || length != kSha1Length)
        return 0;
    return kSha1Length;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The 16 bytes of a UUID written as 32 hexadecimal digits with dashes,
// after an optional "urn:uuid:" and around white space at the ends.
size_t UuidKey(const CWideString& identifier, uint8_t key[20])
{
    const wchar_t* text = identifier.GetString();
    while (IsXmlSpace(*text))
        ++text;
    const size_t schemeLength = std::wcslen(kUuidScheme);
    // The comparison is case-sensitive: with "URN:UUID:" the prefix stays, and its "U" then fails
    // as a hexadecimal digit.
    if (std::wcsncmp(text, kUuidScheme, schemeLength) == 0)
        text += schemeLength;
    size_t digits = 0;
    for (; *text != 0 && !IsXmlSpace(*text); ++text) {
        if (*text == L'-')
            continue;
        const int value = HexValue(*text);
        // The count is checked before the write, so a 33rd digit is refused and nothing is stored
        // past key[15].
        if (value < 0 || digits >= 2 * kUuidLength)
            return 0;
        // The first digit of a pair sets the whole byte and the second fills its low half, so the
        // buffer need not be cleared: "3f" gives 0x30, then 0x3F.
        if (digits % 2 == 0)
            key[digits / 2] = static_cast<uint8_t>(value << 4);
        else
            key[digits / 2] = static_cast<uint8_t>(key[digits / 2] | value);
        ++digits;
    }
    while (IsXmlSpace(*text))
        ++text;
    // Fewer than 32 digits, or more text after the white space, gives no key; the buffer may be
    // partly written by then, so only the returned length counts.
    return *text == 0 && digits == 2 * kUuidLength ? kUuidLength : 0;
}

} // namespace

int FontMethodOf(const CWideString& algorithm)
{
    if (algorithm == kIdpfAlgorithm)
        return EPKFontMethod::kIdpf;
    if (algorithm == kLegacyAlgorithm)
        return EPKFontMethod::kLegacy;
    return EPKFontMethod::kNone;
}

size_t ObfuscatedLength(int method)
{
    switch (method) {
    case EPKFontMethod::kIdpf:
        return kIdpfLength;
    case EPKFontMethod::kLegacy:
        return kLegacyLength;
    default:
        return 0;
    }
}

// The buffer has room for the longer of the two keys; the UUID method leaves its last four bytes
// untouched.
size_t MakeFontKey(int method, const CWideString& identifier, uint8_t key[20])
{
    switch (method) {
    case EPKFontMethod::kIdpf:
        return IdpfKey(identifier, key);
    case EPKFontMethod::kLegacy:
        return UuidKey(identifier, key);
    default:
        return 0;
    }
}

void XorFontPrefix(uint8_t* bytes, size_t length, const uint8_t* key, size_t keyLength, size_t count)
{
    if (bytes == nullptr || key == nullptr || keyLength == 0)
        return;
    // A font shorter than the covered length is changed to its end and no further. XOR is its own
    // inverse, so a second call with the same arguments restores the bytes.
    const size_t end = length < count ? length : count;
    for (size_t i = 0; i < end; ++i)
        bytes[i] ^= key[i % keyLength];
}

bool LooksLikeFont(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length < 12)
        return false;
    static constexpr uint8_t kSignatures[][4] = {{0x00, 0x01, 0x00, 0x00}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'},
                                                 {'t', 'y', 'p', '1'},     {'t', 't', 'c', 'f'}, {'w', 'O', 'F', 'F'},
                                                 {'w', 'O', 'F', '2'}};
    for (const auto& signature : kSignatures)
        if (std::memcmp(bytes, signature, 4) == 0)
            return true;
    return false;
}
