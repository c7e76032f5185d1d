// CWideString: the engine's string of 32-bit wide characters (UTF-32), with
// the ordering functors that key maps by wide strings and a few helpers on
// plain zero-terminated wide and narrow strings.
//
// Every empty string shares one static empty buffer, so empty strings never
// touch the heap, except one emptied by ClearKeepingRoom, which keeps its own
// for the next assignment. A non-empty string owns a buffer from malloc with
// room for its text and terminator (exactly that, but for AssignUTF8, which
// also fills a kept buffer with room to spare).
// Copies are deep. The narrow text returned by GetMultiByte is a result holder
// owned by the string: it is replaced by the next GetMultiByte and freed by
// Clear, destruction, assignment from another CWideString and any assignment
// that empties the string; other changes leave it untouched.
//
// Code pages are those of Engine/Base/Charset.h (0 locale, 1 UTF-8, 932, 936,
// 949, 950). Indexes and counts are unsigned 32-bit: a negative index acts as
// a very large one.
#pragma once

#include <cstddef>
#include <cstdint>

class CWideString {
public:
    CWideString();
    CWideString(const wchar_t* text);
    CWideString(const CWideString& other);
    CWideString(const char* text, int codePage);
    ~CWideString();

    // Frees the buffer and the narrow text; the string becomes empty.
    void Clear();
    // Empties the string as Clear does, but a buffer with room for at most
    // most characters stays for AssignUTF8 to fill again, so records reused
    // over and over do not free and allocate their text each time.
    void ClearKeepingRoom(size_t most);

    // Access.
    const wchar_t* GetString() const { return m_pBuffer; }
    const wchar_t* GetStringOrNull() const { return m_nLength ? m_pBuffer : nullptr; }
    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    // 0 when index is not less than the length.
    wchar_t GetAt(uint32_t index) const;
    wchar_t operator[](uint32_t index) const { return GetAt(index); }
    // Out-of-range indexes change nothing. Storing 0 ends the string there.
    void SetAt(uint32_t index, wchar_t c);
    // Replaces the content by n zero characters (length n) and returns the
    // buffer for the caller to fill in place; null for n == 0 (the string is
    // then empty) or when memory is exhausted (the content is kept).
    wchar_t* Allocate(uint32_t n);

    // Comparison. A null argument compares as the empty string.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;
    bool operator==(const wchar_t* text) const;
    bool operator==(const CWideString& other) const;
    bool operator!=(const wchar_t* text) const { return !(*this == text); }
    bool operator!=(const CWideString& other) const { return !(*this == other); }
    bool operator<(const CWideString& other) const { return Compare(other.m_pBuffer) < 0; }

    // Search; each returns an index or -1.
    int Find(const wchar_t* pattern, uint32_t start = 0) const;
    int FindChar(wchar_t c, uint32_t start = 0) const;
    // c is taken in the locale's code set.
    int FindNarrowChar(char c, uint32_t start = 0) const;
    int ReverseFind(wchar_t c) const;
    // The n-th piece (from 1) of the text split at every occurrence of the
    // separator, empty pieces included; 0 with the piece in out, or -1 (out
    // unchanged) when there are fewer than n pieces or n < 1.
    int GetField(const wchar_t* separator, int n, CWideString& out) const;

    // Changes; the narrow text is left alone.
    void Append(const wchar_t* text);
    void Append(const CWideString& other);
    void AppendChar(wchar_t c);
    // Text in the locale's code set.
    void AppendNarrow(const char* text);
    CWideString& operator+=(const wchar_t* text)
    {
        Append(text);
        return *this;
    }
    CWideString& operator+=(const CWideString& other)
    {
        Append(other);
        return *this;
    }
    CWideString& operator+=(wchar_t c)
    {
        AppendChar(c);
        return *this;
    }
    // Index equal to the length appends; a greater one changes nothing. Both
    // return the new length.
    int Insert(uint32_t index, const wchar_t* text);
    int InsertChar(uint32_t index, wchar_t c);
    // Removes count characters at index (clipped to the end); returns the new
    // length.
    int Delete(uint32_t index, uint32_t count);
    // Removes the trailing run of c.
    void TrimRight(wchar_t c);

    // Assignment.
    CWideString& operator=(const wchar_t* text);
    CWideString& operator=(const CWideString& other);
    // Text in the locale's code set.
    CWideString& operator=(const char* text);
    void AssignChar(wchar_t c);
    void SetUTF8(const char* text);
    // Replaces the content by length bytes of UTF-8, decoded as far as
    // they are UTF-8 (and up to a zero byte). False when memory runs out
    // (the content is kept). The string's own buffer is filled when it has
    // room for length characters.
    bool AssignUTF8(const char* text, size_t length);
    // byteCount / 2 units, each widened on its own (surrogates stay separate);
    // a zero unit ends the text.
    void SetFromUTF16(const uint16_t* units, int byteCount);
    // False only when memory is exhausted.
    bool AssignRaw(const wchar_t* text);
    // False when the conversion fails (the string is then empty).
    bool AssignMultiByte(const char* text, int codePage);
    // Exchanges the two strings' texts (and narrow texts) without copying.
    void Swap(CWideString& other) noexcept;

    // Substrings.
    CWideString Mid(uint32_t start, uint32_t count) const;
    CWideString Left(uint32_t n) const;
    CWideString Right(uint32_t n) const;

    // vswprintf into 1024 characters; the string is empty when the result does
    // not fit or formatting fails.
    void Format(const wchar_t* format, ...);

    // The text converted to the code page, owned by this string until the next
    // GetMultiByte or a releasing operation; "" for an empty string or a
    // conversion error, null only when memory is exhausted.
    const char* GetMultiByte(int codePage = 0) const;

private:
    friend CWideString operator+(const CWideString&, const CWideString&);
    friend CWideString operator+(const CWideString&, const wchar_t*);
    friend CWideString operator+(const wchar_t*, const CWideString&);
    friend CWideString operator+(const CWideString&, wchar_t);

    // Replaces the buffer by a new one holding a[0..na) b[0..nb); false (content
    // kept) when memory is exhausted or the result would be too long.
    bool SetConcat(const wchar_t* a, size_t na, const wchar_t* b, size_t nb);
    void SetEmpty();
    // Frees the buffer and takes a new one holding length characters and a
    // terminator, with room for room characters in all; the narrow text is
    // left alone.
    void Adopt(wchar_t* buffer, size_t length, size_t room);
    void FreeNarrow() const;
    bool Splice(uint32_t index, uint32_t removeCount, const wchar_t* text, size_t textLen);

    int32_t m_nLength;
    // Characters the buffer holds, the terminator counted; 0 for the
    // shared empty buffer.
    uint32_t m_nRoom;
    wchar_t* m_pBuffer;
    mutable char* m_pNarrow;
};

CWideString operator+(const CWideString& a, const CWideString& b);
CWideString operator+(const CWideString& a, const wchar_t* b);
CWideString operator+(const wchar_t* a, const CWideString& b);
CWideString operator+(const CWideString& a, wchar_t c);

// Null when the pointer is null or the string is empty, else its buffer.
const wchar_t* WideStringOrNull(const CWideString* s);

// Map key order of CWideString: Compare of the first with the second.
struct CWideStringLess {
    bool operator()(const CWideString& a, const CWideString& b) const { return a.Compare(b.GetString()) < 0; }
};

// Map key order of zero-terminated wide strings; a null key orders before any
// other and two nulls are equal.
struct WideCStrLess {
    bool operator()(const wchar_t* a, const wchar_t* b) const;
};

// Case-insensitive comparison by towlower in the current locale: the lowered
// character of a minus that of b at the first pair that differs, or where a
// ends. A null string compares as the empty string.
int WideCompareNoCase(const wchar_t* a, const wchar_t* b);
// The same over at most n characters.
int WideCompareNoCaseN(const wchar_t* a, const wchar_t* b, size_t n);

// New[] copy of the first n characters (n < 0: the whole text; never beyond
// the terminator), terminated; null for null text.
wchar_t* WideStrDupN(const wchar_t* text, int n);
// Stores a new[] copy of text in *dest (null for null text); the previous
// value of *dest is not released.
void WideStrDup(wchar_t** dest, const wchar_t* text);
// Copies min(n, length of source) characters, at most destSize - 1, and
// always terminates; 0, or -1 (nothing written) for a null destination or a
// size of 0. A null source copies nothing.
int WideStrCopyN(wchar_t* dest, size_t destSize, const wchar_t* source, size_t n);
int StrCopyN(char* dest, size_t destSize, const char* source, size_t n);
