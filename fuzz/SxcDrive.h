// What the binary XML fuzz targets share: codecs holding the test schemas
// (loaded once per process) and a sink that checks the shape of the events.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/VELM/SXC/ISXCContentSink.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "fuzz/FuzzTarget.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"

namespace SxcDrive {

// Codec 0 holds the four-root book schema, codec 1 the one-root leaf schema.
inline CSXCCodec& Codec(int which)
{
    static CSXCCodec* codecs[2] = {};
    CSXCCodec*& slot = codecs[which & 1];
    if (slot == nullptr) {
        slot = new CSXCCodec;
        SxcLoadSchema(*slot, (which & 1) == 0 ? SxcBookSchema() : SxcLeafSchema());
        FUZZ_CHECK(slot->GetSchemaRef()->Schema() != nullptr);
    }
    return *slot;
}

// Counts the events and checks what a decoder may send: elements balanced
// and ended by their own names, attributes only right after a start tag,
// at most one value in an attribute, one document.
class CheckingSink : public ISXCContentSink {
public:
    void StartDocument() override
    {
        FUZZ_CHECK(!m_started);
        m_started = true;
    }
    void EndDocument() override
    {
        FUZZ_CHECK(m_started && m_open.empty() && !m_inAttribute);
        m_ended = true;
    }
    void StartElement(const wchar_t* name) override
    {
        FUZZ_CHECK(m_started && !m_ended && !m_inAttribute && name != nullptr);
        m_open.push_back(name);
        m_attributesAllowed = true;
        ++events;
    }
    void EndElement(const wchar_t* name) override
    {
        FUZZ_CHECK(!m_open.empty() && !m_inAttribute && m_open.back() == name);
        m_open.pop_back();
        m_attributesAllowed = false;
        ++events;
    }
    void StartAttribute(const wchar_t* name) override
    {
        FUZZ_CHECK(m_attributesAllowed && !m_inAttribute && name != nullptr);
        m_inAttribute = true;
        m_values = 0;
    }
    void EndAttribute() override
    {
        FUZZ_CHECK(m_inAttribute);
        m_inAttribute = false;
    }
    void Text(const wchar_t* text, int32_t) override
    {
        FUZZ_CHECK(text != nullptr);
        Value();
    }
    void NarrowText(const char* text, int32_t) override
    {
        FUZZ_CHECK(text != nullptr);
        Value();
    }
    void Boolean(bool) override { Value(); }
    void Integer(int32_t) override { Value(); }
    void Double(double) override { Value(); }

    bool Ended() const { return m_ended; }
    int64_t events = 0;

private:
    void Value()
    {
        FUZZ_CHECK(!m_open.empty());
        if (m_inAttribute) {
            FUZZ_CHECK(++m_values == 1);
        } else {
            m_attributesAllowed = false;
        }
    }

    std::vector<const wchar_t*> m_open;
    bool m_started = false;
    bool m_ended = false;
    bool m_inAttribute = false;
    bool m_attributesAllowed = false;
    int m_values = 0;
};

} // namespace SxcDrive
