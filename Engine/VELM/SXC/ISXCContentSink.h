// Receiver of a decoded binary XML document. An attribute arrives as
// StartAttribute, at most one value operation, EndAttribute, right after its
// element's StartElement; values outside an attribute are element content.
#pragma once

#include <cstdint>

class ISXCContentSink {
public:
    virtual ~ISXCContentSink() = default;

    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void StartElement(const wchar_t* name) = 0;
    virtual void EndElement(const wchar_t* name) = 0;
    virtual void StartAttribute(const wchar_t* name) = 0;
    virtual void EndAttribute() = 0;
    // length in characters, -1 up to the terminator.
    virtual void Text(const wchar_t* text, int32_t length) = 0;
    // Bytes in the locale's character set; length -1 up to the terminator.
    virtual void NarrowText(const char* text, int32_t length) = 0;
    virtual void Boolean(bool value) = 0;
    virtual void Integer(int32_t value) = 0;
    virtual void Double(double value) = 0;
};
