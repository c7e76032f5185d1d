// A digest chosen by name ("SHA-1", "MD5", "SHA-256").
#pragma once

class CWideString;

class IDigestHandler {
public:
    virtual ~IDigestHandler() = default;
    virtual int GetDigestLength() const = 0;
    // With a null out buffer: the digest length. Missing data, a length
    // below 1 or a capacity below the digest length: -1. Otherwise the
    // digest is copied out and its length returned (-1 on failure).
    virtual int Digest(const unsigned char* data, int length, unsigned char* out, int capacity) = 0;
    // The same for the file at the path.
    virtual int DigestFile(const CWideString& path, unsigned char* out, int capacity) = 0;
};
