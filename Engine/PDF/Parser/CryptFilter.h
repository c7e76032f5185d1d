// CDPKCryptFilter: one crypt filter of an encrypted document (None, RC4 or
// AES), bound to one object at a time. The Crypt stage of a decode chain
// owns one, made for it by the document's parser, and decrypts the stream's
// whole data with it in one call.
#pragma once

#include <cstdint>

class CDPKCryptFilter {
public:
    CDPKCryptFilter() = default;
    CDPKCryptFilter(const CDPKCryptFilter&) = delete;
    CDPKCryptFilter& operator=(const CDPKCryptFilter&) = delete;
    virtual ~CDPKCryptFilter() = default;

    // Binds the filter to object number/generation; 1 on success. Must come
    // before Decrypt.
    virtual int SetObject(int number, int generation) = 0;
    // Restarts a keystream cipher at the start of the data; 1.
    virtual int Reset() = 0;
    // Decrypts length bytes from source into destination (the same buffer is
    // allowed); length becomes the decrypted length, never more than it was.
    // 1 on success, 0 on failure.
    virtual int Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length) = 0;
};
