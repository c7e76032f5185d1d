// The engine's one service for turning character codes into Unicode and back:
// codes of the code pages (0 the locale's, 1 UTF-8, 932, 936, 949, 950)
// through the base library's conversion, CIDs of the Adobe-GB1 and
// Adobe-CNS1 collections through two tables in the resource folder, and
// UTF-16 to UTF-32 and back.
//
// Collection tables "Resource/CodeConvert/GB1-CIDToUnicode.dat" and
// "CNS1-CIDToUnicode.dat": one 16-bit little-endian Unicode value per CID from
// CID 0, no header; a trailing odd byte is ignored. A table that fails to
// load is tried again at each use of its collection until it loads; pages
// render on worker threads, so the late load is guarded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"

// Pseudo code pages that select the collection tables.
constexpr int kDPKCodePageGB1 = 0x7F88FF00;
constexpr int kDPKCodePageCNS1 = 0x7F88FF01;

class CDPKCIDToUnicode {
public:
    CDPKCIDToUnicode() = default;
    CDPKCIDToUnicode(const CDPKCIDToUnicode&) = delete;
    CDPKCIDToUnicode& operator=(const CDPKCIDToUnicode&) = delete;
    virtual ~CDPKCIDToUnicode() = default;

    // Each value's low 16 bits through UnicodeToCode, appended as the code's
    // one or two bytes (first byte first); a value without a code appends
    // nothing. Returns the length of out.
    virtual int UnicodeToMultiByte(int codePage, const uint32_t* values, int count, std::string& out);
    // As MultiByteToUTF16LE, one 32-bit value per character. Returns the
    // values written, the number of characters when max is 0, -1 when max
    // is negative.
    virtual int MultiByteToUnicode(int codePage, const char* bytes, uint32_t* out, int max);
    // UnicodeToMultiByte for each 16-bit little-endian unit of bytes.
    virtual int UTF16ToMultiByte(int codePage, const uint8_t* bytes, int byteLength, std::string& out);
    // NUL-terminated code-page bytes to UTF-16LE: a byte of 0x80 or above
    // starts a two-byte character (lead byte low in its code), any other
    // byte is a character of its own; each code goes through CodeToUnicode.
    // Returns the bytes written (whole units only), twice the number of
    // characters when size is 0, -1 when size is negative (or that size
    // would not fit an int).
    virtual int MultiByteToUTF16LE(int codePage, const char* bytes, uint8_t* buffer, int size);
    // The Unicode value of code in the code page (lead byte in the low eight
    // bits), 0 when it has none. Always returns 2.
    virtual int CodeToUnicode(int codePage, uint32_t code, uint16_t* out);
    // The code-page bytes of the character, first byte low: returns 0 when
    // it has none, 1 for a one-byte code, else 2.
    virtual int UnicodeToCode(int codePage, uint32_t unicode, uint16_t* out);
    // UTF-16 units (one per 32-bit value) to code points, up to count units or
    // a 0 unit; a high surrogate must be followed by a low one. Returns the
    // characters, -1 for a broken pair. With a destination the characters and
    // a 0 after them are written (room for the result plus one).
    virtual int UTF16ToUTF32(const uint32_t* source, int count, uint32_t* destination);
    // Code points to UTF-16 units, up to count values or a 0 value; a
    // surrogate or a value above 0x10FFFF fails with -1. Returns the units;
    // with a destination the units and a 0 after them are written.
    virtual int UTF32ToUTF16(const uint32_t* source, int count, uint32_t* destination);
    // UTF16ToUTF32 on the string's characters.
    virtual int UTF16StringToUTF32(const CWideString& source, int count, uint32_t* destination);
    // Assigns the UTF-16 units of source to out, one unit per character;
    // out is left as it was when the conversion fails. Returns the units or -1.
    virtual int UTF32ToUTF16String(const uint32_t* source, int count, CWideString& out);
    virtual bool IsGBDoubleByte(uint32_t code);
    virtual bool IsBig5DoubleByte(uint32_t code);

    // A new service with both collection tables loaded (as far as they load);
    // null when memory runs out.
    static CDPKCIDToUnicode* Create();
    // The engine's shared service, made on first use.
    static CDPKCIDToUnicode* Get();
    // Deletes the shared service (engine shutdown).
    static void Shutdown();

    size_t GB1Count() const { return m_gb1.loaded.load(std::memory_order_acquire) ? m_gb1.values.size() : 0; }
    size_t CNS1Count() const { return m_cns1.loaded.load(std::memory_order_acquire) ? m_cns1.values.size() : 0; }

private:
    struct CollectionTable {
        std::vector<uint16_t> values;
        std::atomic<bool> loaded{false};
        std::mutex loadLock;
    };

    static bool LoadTable(CollectionTable& table, const char* fileName);
    static uint16_t LookupCID(CollectionTable& table, const char* fileName, uint32_t cid);

    CollectionTable m_gb1;
    CollectionTable m_cns1;
};
