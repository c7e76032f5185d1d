// Turns a typed password into a key and into the text stored in a document
// to recognise that password again.
#pragma once

class IKeyDerivation {
public:
    virtual ~IKeyDerivation() = default;
    virtual int SetSalt(const unsigned char* salt, int length) = 0;
    // The key is a new[] array.
    virtual int DeriveKey(const unsigned char* password, int length, unsigned char** key, int* keyLength) = 0;
    // Texts are new[] arrays, NUL-terminated; lengths exclude the NUL.
    virtual int EncodeKey(const unsigned char* key, int length, char** text, int* textLength) = 0;
    virtual int EncodeKeyWith(const unsigned char* key, int length, const unsigned char* extra, int extraLength,
                              char** text, int* textLength) = 0;
    // 0 when the password matches the expected text, else 1.
    virtual int CheckPassword(const unsigned char* password, int length, const char* expected, int expectedLength) = 0;
    virtual int CheckPasswordWith(const unsigned char* password, int length, const unsigned char* extra,
                                  int extraLength, const char* expected, int expectedLength) = 0;
};
