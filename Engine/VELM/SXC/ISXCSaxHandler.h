// The events of the binary XML module's XML reader, received by the
// validator of the encoder.
#pragma once

#include <cstdint>
#include <string>

// The attributes of one start tag over the parser's array of name and value
// strings (UTF-8, null-terminated list). Wide forms are made on first access
// and kept until the list is destroyed with the start tag's callback.
class CSXCAttributes {
public:
    explicit CSXCAttributes(const char** pairs);

    int32_t Count() const { return m_count; }
    // Null for j outside 0 .. Count() - 1.
    const wchar_t* NameAt(int32_t j);
    const wchar_t* ValueAt(int32_t j);
    // The value as the parser gave it, in UTF-8; null outside the list.
    const char* ValueUTF8At(int32_t j) const;

private:
    const wchar_t* Widen(int32_t slot);

    const char** m_pairs;
    int32_t m_count = 0;
    std::wstring m_wide[2 * 8]; // the first attributes' wide forms
    bool m_made[2 * 8] = {};
    std::wstring m_extra; // beyond the first eight: converted on each access
};

class ISXCSaxHandler {
public:
    virtual ~ISXCSaxHandler() = default;

    virtual void Characters(const wchar_t* text, int32_t length) = 0;
    // Never called by the reader.
    virtual void IgnorableWhitespace(const wchar_t*, int32_t) {}
    // ns is always null; localName and qName are the same name.
    virtual void StartElement(const wchar_t* ns, const wchar_t* localName, const wchar_t* qName,
                              CSXCAttributes& attributes) = 0;
    virtual void EndElement(const wchar_t* ns, const wchar_t* localName, const wchar_t* qName) = 0;
    virtual void StartDocument(const char* source) = 0;
    virtual void EndDocument() = 0;
};
