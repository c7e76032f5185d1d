// Base64 without line breaks for the security code: into a wide string, a
// narrow buffer, or back into bytes. Buffers handed out are new[] arrays.
#pragma once

class CWideString;

class CBase64Codec {
public:
    CBase64Codec() = default;
    ~CBase64Codec() = default;

    // Each returns 0, 5 for missing input or a length below 1, 2100 when the
    // conversion fails, 2001 when memory runs out.
    int Encode(const unsigned char* bytes, int length, CWideString& out) const;
    // A NUL-terminated text; the length excludes the NUL.
    int EncodeToBuffer(const unsigned char* bytes, int length, char** out, int* outLength) const;
    // The bytes with a NUL after them; the length excludes the NUL.
    int Decode(const char* text, int length, unsigned char** out, int* outLength) const;
};
