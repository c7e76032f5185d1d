// An XML writer whose calls start failing at a chosen one: the writer calls
// before it go to a growable memory stream as usual, that call and every
// later one answer 1. Counting the calls of a successful run first gives
// every step a writer can fail at.
#pragma once

#include "Engine/VELM/XML/XMLWriter.h"

class CFailingXMLWriter final : public CXMLWriter {
public:
    // failAt -1: never fails.
    CFailingXMLWriter(IEosStream* stream, int failAt) : CXMLWriter(stream, nullptr), m_failAt(failAt) {}

    int StartElement(const wchar_t* name) override { return Step() ? CXMLWriter::StartElement(name) : 1; }
    int EndElement(const wchar_t* name) override { return Step() ? CXMLWriter::EndElement(name) : 1; }
    int WriteTextW(const wchar_t* text, int length, int escapeMode) override
    {
        return Step() ? CXMLWriter::WriteTextW(text, length, escapeMode) : 1;
    }
    int WriteString(const CWideString& text) override { return Step() ? CXMLWriter::WriteString(text) : 1; }
    int WriteBool(int value) override { return Step() ? CXMLWriter::WriteBool(value) : 1; }
    int WriteInt(int32_t value) override { return Step() ? CXMLWriter::WriteInt(value) : 1; }
    int WriteReal(double value) override { return Step() ? CXMLWriter::WriteReal(value) : 1; }
    int WriteLong(int32_t value) override { return Step() ? CXMLWriter::WriteLong(value) : 1; }
    int StartAttribute(const wchar_t* name) override { return Step() ? CXMLWriter::StartAttribute(name) : 1; }
    int EndAttribute() override { return Step() ? CXMLWriter::EndAttribute() : 1; }

    int Calls() const { return m_calls; }

private:
    bool Step()
    {
        ++m_calls;
        return m_failAt < 0 || m_calls <= m_failAt;
    }

    int m_failAt;
    int m_calls = 0;
};
