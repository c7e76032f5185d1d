// The names of the cryptographic algorithm codes and the page-object kind
// words that security segments list.
#include <gtest/gtest.h>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Security/AlgorithmNames.h"

namespace ORVIA_UNITY_ID {

TEST(AlgorithmNamesTest, CodesNamesClassesAndKinds)
{
    // A class of 0 marks a code without a name, here 0, 8 and -1. For those the lookup returns 0
    // and must leave the caller's string alone, which is why it is filled with "(unchanged)"
    // beforehand.
    const struct {
        int code;
        const wchar_t* name;
        int cryptoClass;
    } cases[] = {{0, L"(unchanged)", 0},    {1, L"MD5", 1},   {2, L"SHA-1", 1}, {3, L"SHA-256", 1},
                 {4, L"AES-128-CTR", 2},    {5, L"AES-128-CBC", 2}, {6, L"ECDSA", 3}, {7, L"RSA", 3},
                 {8, L"(unchanged)", 0},    {-1, L"(unchanged)", 0}};
    for (const auto& c : cases) {
        CWideString name(L"(unchanged)");
        EXPECT_EQ(GetCryptoAlgorithmName(c.code, name), c.cryptoClass != 0 ? 1 : 0) << c.code;
        EXPECT_EQ(name, c.name) << c.code;
        EXPECT_EQ(GetCryptoAlgorithmClass(c.code), c.cryptoClass) << c.code;
    }
    for (const wchar_t* kind : {L"Text", L"Path", L"Image", L"Media", L"Audio", L"Video", L"Table", L"Attachment",
                                L"Form"})
        EXPECT_EQ(IsPageObjectKind(kind), 1) << kind;
    // The match is exact: a lower-case "text" or a trailing space is enough to miss. "Composite"
    // and "Pattern" are not among the accepted words, and a null pointer counts as no match.
    for (const wchar_t* other : {L"text", L"Composite", L"Pattern", L"", L"Text "})
        EXPECT_EQ(IsPageObjectKind(other), 0) << other;
    EXPECT_EQ(IsPageObjectKind(nullptr), 0);
}

}  // namespace ORVIA_UNITY_ID
