// Content sink that writes the decoded document as UTF-8 XML text, with no
// white space of its own, to a binary XML stream.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/VELM/SXC/ISXCContentSink.h"

class ISXCStream;

class CSXCXmlWriter : public ISXCContentSink {
public:
    // The output is not owned; without one every operation does nothing.
    explicit CSXCXmlWriter(ISXCStream* output) : m_output(output) {}

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(const wchar_t* name) override;
    void EndElement(const wchar_t* name) override;
    void StartAttribute(const wchar_t* name) override;
    void EndAttribute() override;
    void Text(const wchar_t* text, int32_t length) override;
    void NarrowText(const char* text, int32_t length) override;
    void Boolean(bool value) override;
    void Integer(int32_t value) override;
    void Double(double value) override;

    // The text form of a double: "%f" with trailing zeros and a trailing
    // point removed when that reads back as the same value, else the
    // shortest text that does.
    static std::string FormatDouble(double value);
    // Decimal digits with a leading '-' for negative values.
    static std::string FormatInteger(int32_t value);

private:
    void CloseStartTag();
    void Put(const char* bytes, size_t count);
    void PutName(const wchar_t* name);
    // Escapes UTF-8 (or ASCII) bytes into m_pending.
    void AppendEscaped(const char* bytes, size_t count);
    void FlushPending();

    ISXCStream* m_output;
    bool m_attributeOpen = false;
    bool m_startTagOpen = false;
    std::string m_pending;
};
