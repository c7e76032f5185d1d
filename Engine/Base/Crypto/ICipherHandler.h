// Creates and opens the keys of a password-protected document: a random
// content key wrapped for the owner and for the user, and the document key
// bound to the document's security values.
#pragma once

class ICipherHandler {
public:
    virtual ~ICipherHandler() = default;
    virtual int Init(int versionFlag, const unsigned char* identifier, int identifierLength) = 0;
    // The document key and the ECK text come back as new[] arrays.
    virtual int CreateKeys(const unsigned char* ownerKey, int ownerKeyLength, const unsigned char* userKey,
                           int userKeyLength, const unsigned char* u, int uLength, const unsigned char* v, int vLength,
                           const unsigned char* w, int wLength, unsigned char** documentKey, int* documentKeyLength,
                           char** eck, int* eckLength) = 0;
    virtual int OpenKeys(const unsigned char* key, int keyLength, int role, const unsigned char* u, int uLength,
                         const unsigned char* v, int vLength, const unsigned char* w, int wLength, const char* eck,
                         int eckLength, unsigned char** documentKey, int* documentKeyLength) = 0;
    virtual int DigestWithBase64(const unsigned char* data, int length, const unsigned char* bytes, int bytesLength,
                                 unsigned char** out, int* outLength) = 0;
};
