/*
 * Turns bytes into Base64 text and back by calling the crypto interface and then copying its
 * malloc'd result into the kind of memory the caller gets: a CWideString or a new[] array. Both
 * encoders go through EncodeText, which also translates the crypto result codes into those of
 * SecurityResult. Outputs are written only after the copy has succeeded, so a failed call leaves
 * them as they were.
 */
#include "Engine/Base/Crypto/Base64Codec.h"

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/Crypto/SecurityResult.h"
#include "Engine/Base/WideString.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace SecurityResult;

namespace {

// Runs the crypto interface's encoder and hands its malloc'd text over.
int EncodeText(const unsigned char* bytes, int length, char** text, int* textLength)
{
    if (!bytes || length < 1)
        return kInvalidArgument;
    // Line mode 0 gives one unbroken line; on success the text belongs to the caller, who releases
    // it with std::free.
    const int result = Base64Encode(bytes, length, 0, text, textLength);
    if (result == CryptoResult::kOutOfMemory)
        return kOutOfMemory;
    return result == CryptoResult::kOk ? kOk : kCodecFailed;
}

} // namespace

int CBase64Codec::Encode(const unsigned char* bytes, int length, CWideString& out) const
{
    char* text = nullptr;
    int textLength = 0;
    const int result = EncodeText(bytes, length, &text, &textLength);
    if (result != kOk)
        return result;
    // Base64 text is plain ASCII: each byte is one character.
    CWideString wide;
    wchar_t* buffer = wide.Allocate(static_cast<uint32_t>(textLength));
    if (buffer) {
        for (int i = 0; i < textLength; ++i)
            buffer[i] = static_cast<unsigned char>(text[i]);
    }
    // Freed before the null check, so that the text is released on the out-of-memory path too.
    std::free(text);
    if (!buffer)
        return kOutOfMemory;
    out = wide;
    return kOk;
}

int CBase64Codec::EncodeToBuffer(const unsigned char* bytes, int length, char** out, int* outLength) const
{
    if (!out || !outLength)
        return kInvalidArgument;
    char* text = nullptr;
    int textLength = 0;
    const int result = EncodeText(bytes, length, &text, &textLength);
    if (result != kOk)
        return result;
    // The extra byte takes the encoder's own NUL along.
    char* copy = new (std::nothrow) char[static_cast<size_t>(textLength) + 1];
    if (copy)
        std::memcpy(copy, text, static_cast<size_t>(textLength) + 1);
    std::free(text);
    if (!copy)
        return kOutOfMemory;
    *out = copy;
    *outLength = textLength;
    return kOk;
}

int CBase64Codec::Decode(const char* text, int length, unsigned char** out, int* outLength) const
{
    if (!text || length < 1 || !out || !outLength)
        return kInvalidArgument;
    unsigned char* bytes = nullptr;
    int byteLength = 0;
    const int result = Base64Decode(text, length, 0, &bytes, &byteLength);
    if (result == CryptoResult::kOutOfMemory)
        return kOutOfMemory;
    // Malformed text ends here, since the decoder reports it as kBadKey.
    if (result != CryptoResult::kOk)
        return kCodecFailed;
    auto* copy = new (std::nothrow) unsigned char[static_cast<size_t>(byteLength) + 1];
    if (copy) {
        std::memcpy(copy, bytes, static_cast<size_t>(byteLength));
        // Four characters without padding give 3 bytes in an array of 4, and a length of 3.
        copy[byteLength] = 0;
    }
    std::free(bytes);
    if (!copy)
        return kOutOfMemory;
    *out = copy;
    *outLength = byteLength;
    return kOk;
}
