// The "Standard" password key derivation: MD5 of a 64-byte block holding the
// password and, when it is shorter, the salt repeated after it.
#pragma once

#include "Engine/Base/Crypto/IKeyDerivation.h"

class CStdKeyDerivation : public IKeyDerivation {
public:
    static constexpr int kMaxSalt = 16;
    static constexpr int kBlock = 64;

    int SetSalt(const unsigned char* salt, int length) override;
    int DeriveKey(const unsigned char* password, int length, unsigned char** key, int* keyLength) override;
    int EncodeKey(const unsigned char* key, int length, char** text, int* textLength) override;
    int EncodeKeyWith(const unsigned char* key, int length, const unsigned char* extra, int extraLength, char** text,
                      int* textLength) override;
    int CheckPassword(const unsigned char* password, int length, const char* expected, int expectedLength) override;
    int CheckPasswordWith(const unsigned char* password, int length, const unsigned char* extra, int extraLength,
                          const char* expected, int expectedLength) override;

private:
    // Base64 of SHA-256 of the bytes, as a new[] NUL-terminated text.
    static int EncodeDigest(const unsigned char* bytes, int length, char** text, int* textLength);
    static int Compare(const char* text, int textLength, const char* expected, int expectedLength);

    unsigned char m_salt[kMaxSalt] = {};
    int m_saltLength = 0;
};
