// Gives the key of one numbered segment of a document's content.
#pragma once

class IDigestHandler;

class IKeyProvider {
public:
    virtual ~IKeyProvider() = default;
    // The first two arguments are not used by any provider; the handler
    // stays owned by the caller.
    virtual int SetDigest(int unused1, int unused2, IDigestHandler* digest) = 0;
    virtual int SetKey(const unsigned char* bytes, int length) = 0;
    // The key is a new[] array of the digest's length.
    virtual int GetSegmentKey(int segment, unsigned char** key, int* keyLength) = 0;
    // Writes the number in decimal; the text's length, or -1.
    virtual int FormatIndex(int number, char* buffer, int capacity) = 0;
};
