// The "Standard" per-segment key: the digest of the Base64 text of the base
// key followed by the segment number in decimal.
#pragma once

#include "Engine/Base/Crypto/IKeyProvider.h"

class CStdKeyValue : public IKeyProvider {
public:
    CStdKeyValue() = default;
    ~CStdKeyValue() override;
    CStdKeyValue(const CStdKeyValue&) = delete;
    CStdKeyValue& operator=(const CStdKeyValue&) = delete;

    int SetDigest(int unused1, int unused2, IDigestHandler* digest) override;
    int SetKey(const unsigned char* bytes, int length) override;
    int GetSegmentKey(int segment, unsigned char** key, int* keyLength) override;
    int FormatIndex(int number, char* buffer, int capacity) override;

private:
    unsigned char* m_baseKey = nullptr;
    int m_baseKeyLength = 0;
    IDigestHandler* m_digest = nullptr;
};
