/*
 * Answers lookups on fixed tables: a code from 1 to 7 gives its name or class, and a word is
 * tested against the page-object kinds. Codes out of range and a null name get 0.
 */
#include "Engine/VELM/Security/AlgorithmNames.h"

#include <cwchar>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/Converters.h"

namespace {

// The binding's words of the codes, in code order.
constexpr int kAlgorithmCount = static_cast<int>(sizeof(XEKWords::kAlgorithm) / sizeof(XEKWords::kAlgorithm[0]));
// Must grow along with the word table: a missing entry would be zero, which is kXEKCryptoNone.
constexpr int kClasses[kAlgorithmCount] = {kXEKCryptoDigest,  kXEKCryptoDigest,    kXEKCryptoDigest,   kXEKCryptoCipher,
                                           kXEKCryptoCipher, kXEKCryptoSignature, kXEKCryptoSignature};
// The lookups use code - 1 as the index, so code 4 reads kClasses[3], kXEKCryptoCipher.
static_assert(XEKWords::kAlgorithm[0].value == 1 && XEKWords::kAlgorithm[kAlgorithmCount - 1].value == kAlgorithmCount,
              "the words stand in code order");

constexpr const wchar_t* kPageObjectKinds[] = {L"Text",  L"Path",  L"Image",      L"Media", L"Audio",
                                               L"Video", L"Table", L"Attachment", L"Form"};

} // namespace

int GetCryptoAlgorithmName(int code, CWideString& out)
{
    if (code < 1 || code > kAlgorithmCount)
        return 0;
    out = XEKWords::kAlgorithm[code - 1].word;
    return 1;
}

int GetCryptoAlgorithmClass(int code)
{
    if (code < 1 || code > kAlgorithmCount)
        return kXEKCryptoNone;
    return kClasses[code - 1];
}

int IsPageObjectKind(const wchar_t* name)
{
    if (name == nullptr)
        return 0;
    for (const wchar_t* kind : kPageObjectKinds)
        if (std::wcscmp(kind, name) == 0)
            return 1;
    return 0;
}
