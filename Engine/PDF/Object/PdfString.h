// CDPKString: the PDF string object (literal or hexadecimal in the file; the
// same object once read). It owns a copy of the bytes with a NUL after the
// last one, so the bytes may also be read as a C string when they hold no
// NUL of their own. The lexer builds long strings piece by piece with
// Append; the object parser decrypts the bytes in place (GetBuffer,
// Shrink). The Unicode text is decoded once, on first request, and cached
// for the object's life.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfObject.h"

class CDPKValue;

class CDPKString final : public CDPKObject {
public:
    // out = a new string holding a copy of length bytes: hex flag 0, no
    // cached text. Null bytes or a negative length give the empty string;
    // out is the null value when memory runs out.
    static void Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                       const uint8_t* bytes, int length);

    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;

    const uint8_t* GetBytes() const { return m_bytes; }
    // The bytes for in-place changes of at most GetLength() bytes.
    uint8_t* GetBuffer() { return m_bytes; }
    int GetLength() const { return m_length; }
    bool IsHex() const { return m_hex != 0; }
    // Hexadecimal strings are written as "<...>".
    void SetHex(bool hex) { m_hex = hex ? 1 : 0; }

    // Adds n bytes after the current ones: 1, or 0 (string unchanged) for a
    // negative n, null bytes with n > 0, a length that would pass the 32-bit
    // limit or a failed allocation.
    int Append(const uint8_t* bytes, int n);
    // Cuts the string to length bytes (0 <= length <= GetLength()) and puts
    // the NUL after them; other lengths change nothing.
    void Shrink(int length);

    // The bytes decoded as a PDF text string, in the locale's narrow code set;
    // owned by the string and kept for its life, so asking twice gives the
    // same pointer. Null when the text has no narrow form in the locale.
    const char* GetUnicodeText();

private:
    CDPKString(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);
    ~CDPKString() override;

    uint8_t* m_bytes = nullptr;
    char* m_text = nullptr;
    int32_t m_length = 0;
    uint8_t m_hex = 0;
};
