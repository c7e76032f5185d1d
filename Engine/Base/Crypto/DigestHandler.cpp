/*
 * Computes the digest of a buffer or of a file through the crypto interface and returns its
 * length, or -1 on failure. The buffer path writes straight into the caller's memory, while the
 * file path is handed an allocated digest that CopyOut copies and frees. The concrete handlers at
 * the end differ only in the digest id and length they pass to the base.
 */
#include "Engine/Base/Crypto/DigestHandler.h"

#include "Engine/Base/Charset.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/WideString.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// Takes over digest and frees it on success and failure alike; out stays untouched unless the
// result is kOk and the length is exactly m_length.
int CDigestHandler::CopyOut(int result, unsigned char* digest, int digestLength, unsigned char* out) const
{
    int copied = -1;
    if (result == CryptoResult::kOk && digest && digestLength == m_length) {
        std::memcpy(out, digest, static_cast<size_t>(m_length));
        copied = m_length;
    }
    std::free(digest);
    return copied;
}

int CDigestHandler::Digest(const unsigned char* data, int length, unsigned char* out, int capacity)
{
    // A null out asks for the size, so it is answered before the input is checked.
    if (!out)
        return m_length;
    if (!data || length < 1 || capacity < m_length)
        return -1;
    // Written where the caller wants it: a key check digests a few short
    // texts, and a buffer of their own for each cost as much as the digest.
    int digestLength = 0;
    const int result = CryptoDigestInto(data, length, out, capacity, &digestLength, m_digestId);
    return result == CryptoResult::kOk && digestLength == m_length ? m_length : -1;
}

int CDigestHandler::DigestFile(const CWideString& path, unsigned char* out, int capacity)
{
    if (!out)
        return m_length;
    // The capacity must be checked here, since neither CryptoDigestFile nor CopyOut is told it.
    if (path.IsEmpty() || capacity < m_length)
        return -1;
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path.GetString(), 0));
    if (!narrow || !narrow[0])
        return -1;
    unsigned char* digest = nullptr;
    int digestLength = 0;
    const int result = CryptoDigestFile(narrow.get(), &digest, &digestLength, m_digestId);
    return CopyOut(result, digest, digestLength, out);
}

CSHA1DigestHandler::CSHA1DigestHandler() : CDigestHandler(CryptoDigestId::kSha1, 20) {}
CMD5DigestHandler::CMD5DigestHandler() : CDigestHandler(CryptoDigestId::kMd5, 16) {}
CSHA256DigestHandler::CSHA256DigestHandler() : CDigestHandler(CryptoDigestId::kSha256, 32) {}
