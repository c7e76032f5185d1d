// The three digest handlers behind the crypto interface's digests.
#pragma once

#include "Engine/Base/Crypto/IDigestHandler.h"

// Shared body of handlers that differ only in digest id and length; the protected constructor
// leaves creation to derived classes.
class CDigestHandler : public IDigestHandler {
public:
    int GetDigestLength() const override { return m_length; }
    int Digest(const unsigned char* data, int length, unsigned char* out, int capacity) override;
    int DigestFile(const CWideString& path, unsigned char* out, int capacity) override;

protected:
    CDigestHandler(int digestId, int length) : m_digestId(digestId), m_length(length) {}

private:
    int CopyOut(int result, unsigned char* digest, int digestLength, unsigned char* out) const;

    int m_digestId;
    // Size in bytes, which must match what m_digestId produces: Digest and DigestFile return -1
    // when the crypto interface reports another length.
    int m_length;
};

class CSHA1DigestHandler : public CDigestHandler {
public:
    CSHA1DigestHandler();
};

class CMD5DigestHandler : public CDigestHandler {
public:
    CMD5DigestHandler();
};

class CSHA256DigestHandler : public CDigestHandler {
public:
    CSHA256DigestHandler();
};
