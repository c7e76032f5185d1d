#include "Engine/EPUB/FontObfuscation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Two digits and the terminator fill the three characters of pair. A length of zero gives an empty
// text, which is how a missing key matches the empty key of a case.
std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace

TEST(EPKFontObfuscation, MethodsByAlgorithm)
{
    EXPECT_EQ(FontMethodOf(CWideString(L"http://www.idpf.org/2008/embedding")), EPKFontMethod::kIdpf);
    EXPECT_EQ(FontMethodOf(CWideString(L"http://ns.adobe.com/pdf/enc#RC")), EPKFontMethod::kLegacy);
    EXPECT_EQ(FontMethodOf(CWideString(L"http://www.w3.org/2001/04/xmlenc#aes128-cbc")), EPKFontMethod::kNone);
    EXPECT_EQ(FontMethodOf(CWideString(L"")), EPKFontMethod::kNone);
    EXPECT_EQ(ObfuscatedLength(EPKFontMethod::kIdpf), 1040u);
    EXPECT_EQ(ObfuscatedLength(EPKFontMethod::kLegacy), 1024u);
    EXPECT_EQ(ObfuscatedLength(EPKFontMethod::kNone), 0u);
}

// The digests were made by Python's hashlib.
TEST(EPKFontObfuscation, KeysOfIdentifiers)
{
    struct Case {
        const wchar_t* identifier;
        int method;
        const char* key; // hex; empty: no key
    };
    // The legacy method needs exactly 32 hexadecimal digits once prefix, dashes and outer white
    // space are gone; they become 16 key bytes, and letter case does not matter. For the other
    // method an identifier of white space alone gives no key, not the digest of an empty text.
    const Case cases[] = {
        {L"urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7a", EPKFontMethod::kIdpf,
         "97ca6ee8a878ee493dfd66c2a0e086d01144e8ae"},
        // White space anywhere is left out of the digest.
        {L" urn:uuid:3b5e1a40-7c2d-\t4e8f-9a61-\r\n2d4c8e0f1b7a ", EPKFontMethod::kIdpf,
         "97ca6ee8a878ee493dfd66c2a0e086d01144e8ae"},
        // Characters beyond ASCII are digested as UTF-8.
        {L"ab\u00e9\u4e2d", EPKFontMethod::kIdpf, "a833e5394666d1ee98e0f1b63cec315788f65464"},
        {L" \n ", EPKFontMethod::kIdpf, ""},
        {L"urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7a", EPKFontMethod::kLegacy, "3b5e1a407c2d4e8f9a612d4c8e0f1b7a"},
        {L"  3B5E1A40-7C2D-4E8F-9A61-2D4C8E0F1B7A\n", EPKFontMethod::kLegacy, "3b5e1a407c2d4e8f9a612d4c8e0f1b7a"},
        {L"urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7", EPKFontMethod::kLegacy, ""},   // a digit short
        {L"urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7a0", EPKFontMethod::kLegacy, ""}, // a digit over
        {L"urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7g", EPKFontMethod::kLegacy, ""},  // not hexadecimal
        {L"isbn:978-3-16-148410-0", EPKFontMethod::kLegacy, ""},
        {L"urn:uuid:3b5e1a40", EPKFontMethod::kNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << std::string(c.key));
        uint8_t key[20] = {};
        const size_t length = MakeFontKey(c.method, CWideString(c.identifier), key);
        EXPECT_EQ(Hex(key, length), c.key);
    }
}

TEST(EPKFontObfuscation, TheXorCoversItsCountOrTheWholeShorterFile)
{
    const uint8_t key[3] = {0x01, 0x02, 0x04};
    // XOR over zeros leaves the key itself, so byte i must equal key[i % 3]: byte 4 is key[1],
    // which is 2.
    std::vector<uint8_t> bytes(1100, 0);
    XorFontPrefix(bytes.data(), bytes.size(), key, 3, 1040);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    // Index 1039 is the last one covered and 1040 the first left alone.
    EXPECT_EQ(bytes[1039], key[1039 % 3]);
    EXPECT_EQ(bytes[1040], 0);
    std::vector<uint8_t> shorter(5, 0);
    XorFontPrefix(shorter.data(), shorter.size(), key, 3, 1024);
    EXPECT_EQ(shorter, (std::vector<uint8_t>{1, 2, 4, 1, 2}));
    // A second pass restores the bytes.
    XorFontPrefix(shorter.data(), shorter.size(), key, 3, 1024);
    EXPECT_EQ(shorter, std::vector<uint8_t>(5, 0));
    // A key of length zero must change nothing, as there is no key byte to repeat.
    XorFontPrefix(shorter.data(), shorter.size(), key, 0, 1024);
    EXPECT_EQ(shorter, std::vector<uint8_t>(5, 0));
}

TEST(EPKFontObfuscation, FontSignatures)
{
    struct Case {
        std::string head;
        bool font;
    };
    // The first head needs its length spelled out, since its leading zero byte would end a C
    // string. Heads are padded to 16 bytes.
    const Case cases[] = {
        {std::string("\x00\x01\x00\x00", 4) + std::string(12, '\0'), true},
        {"OTTO" + std::string(12, '\0'), true},
        {"true" + std::string(12, '\0'), true},
        {"ttcf" + std::string(12, '\0'), true},
        {"wOFF" + std::string(12, '\0'), true},
        {"wOF2" + std::string(12, '\0'), true},
        {"OTTO", false}, // too short to be a font
        {"\x89PNG\r\n\x1a\n" + std::string(8, '\0'), false},
        {std::string(16, '\0'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeFont(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.font) << c.head;
}

}  // namespace ORVIA_UNITY_ID
