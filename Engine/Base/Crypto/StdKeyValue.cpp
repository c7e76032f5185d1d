/*
 * Produces one key per segment from a stored base key and a digest handler. SetKey and SetDigest
 * must both have succeeded before GetSegmentKey can work; their order does not matter. The base
 * key is a private copy that is wiped before it is freed, while the handler is only pointed to and
 * must outlive its use here.
 */
#include "Engine/Base/Crypto/StdKeyValue.h"

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/Crypto/IDigestHandler.h"
#include "Engine/Base/Crypto/SecurityResult.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

using namespace SecurityResult;

namespace {
constexpr int kIndexText = 16; // enough for any int in decimal
}

CStdKeyValue::~CStdKeyValue()
{
    if (m_baseKey)
        OPENSSL_cleanse(m_baseKey, static_cast<size_t>(m_baseKeyLength));
    delete[] m_baseKey;
}

int CStdKeyValue::SetDigest(int, int, IDigestHandler* digest)
{
    if (!digest)
        return kInvalidArgument;
    m_digest = digest;
    return kOk;
}

int CStdKeyValue::SetKey(const unsigned char* bytes, int length)
{
    // An empty key is refused, so a non-null m_baseKey has a length of at least 1.
    if (!bytes || length < 1)
        return kInvalidArgument;
    // The copy is made before the old key is released: a failed allocation keeps the old key
    // usable, and bytes may even point into it.
    auto* copy = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (!copy)
        return kOutOfMemory;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    if (m_baseKey)
        OPENSSL_cleanse(m_baseKey, static_cast<size_t>(m_baseKeyLength));
    delete[] m_baseKey;
    m_baseKey = copy;
    m_baseKeyLength = length;
    return kOk;
}

int CStdKeyValue::FormatIndex(int number, char* buffer, int capacity)
{
    if (!buffer || capacity < 1)
        return -1;
    const int written = std::snprintf(buffer, static_cast<size_t>(capacity), "%d", number);
    // snprintf returns the length the full text would need, so a value of capacity or more means
    // the text was cut. "123" needs a capacity of at least 4.
    return written < 0 || written >= capacity ? -1 : written;
}

int CStdKeyValue::GetSegmentKey(int segment, unsigned char** key, int* keyLength)
{
    if (segment < 0 || !key || !keyLength)
        return kInvalidArgument;
    if (!m_baseKey || !m_digest)
        return kStepFailed;
    char* text = nullptr;
    int textLength = 0;
    const int encoded = CBase64Codec().EncodeToBuffer(m_baseKey, m_baseKeyLength, &text, &textLength);
    if (encoded == kOutOfMemory)
        return kOutOfMemory;
    if (encoded != kOk)
        return kStepFailed;
    std::unique_ptr<char[]> base(text);
    char index[kIndexText];
    const int indexLength = FormatIndex(segment, index, kIndexText);
    if (indexLength < 0)
        return kIndexNotWritable;
    // Neither terminator is counted or hashed. A 44-character text and segment 12 give 46 bytes.
    const size_t total = static_cast<size_t>(textLength) + static_cast<size_t>(indexLength);
    std::unique_ptr<unsigned char[]> joined(new (std::nothrow) unsigned char[total]);
    const int digestLength = m_digest->GetDigestLength();
    std::unique_ptr<unsigned char[]> digest(digestLength > 0 ? new (std::nothrow) unsigned char[digestLength]
                                                             : nullptr);
    // With a positive digest length a null buffer means a failed allocation; otherwise the handler
    // gave no usable length.
    if (!joined || !digest)
        return digestLength > 0 ? kOutOfMemory : kDigestFailed;
    std::memcpy(joined.get(), text, static_cast<size_t>(textLength));
    std::memcpy(joined.get() + textLength, index, static_cast<size_t>(indexLength));
    // The outputs are set only after this succeeds, and the reported length is the one returned
    // here, not the buffer's size.
    const int produced = m_digest->Digest(joined.get(), static_cast<int>(total), digest.get(), digestLength);
    if (produced < 0)
        return kDigestFailed;
    *key = digest.release();
    *keyLength = produced;
    return kOk;
}
