// Test doubles of the binary XML decoder's output: a sink that records every
// event as a short token, and helpers that decode bytes held in memory (into
// the recorder or as XML text through the XML writer). Header-only: the
// binary XML code is linked by the test executables that use it.
#pragma once

#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/ISXCContentSink.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "Engine/VELM/SXC/SXCXmlWriter.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"
#include "support/velm/SxcSchemaBuilder.h"

// Tokens: "<name" start, ">name" end, "@name" attribute start, "@/" attribute
// end, "t:text" (UTF-8), "n:text" narrow, "b:0|1", "i:N", "d:text" (shortest
// form), "[" and "]" the document.
class SxcEventRecorder : public ISXCContentSink {
public:
    std::vector<std::string> events;

    std::string Joined() const
    {
        std::string out;
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }

    void StartDocument() override { events.push_back("["); }
    void EndDocument() override { events.push_back("]"); }
    void StartElement(const wchar_t* name) override { events.push_back("<" + Narrow(name, -1)); }
    void EndElement(const wchar_t* name) override { events.push_back(">" + Narrow(name, -1)); }
    void StartAttribute(const wchar_t* name) override { events.push_back("@" + Narrow(name, -1)); }
    void EndAttribute() override { events.push_back("@/"); }
    void Text(const wchar_t* text, int32_t length) override { events.push_back("t:" + Narrow(text, length)); }
    void NarrowText(const char* text, int32_t length) override
    {
        events.push_back("n:" + (length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length))));
    }
    void Boolean(bool value) override { events.push_back(value ? "b:1" : "b:0"); }
    void Integer(int32_t value) override { events.push_back("i:" + std::to_string(value)); }
    void Double(double value) override { events.push_back("d:" + CSXCXmlWriter::FormatDouble(value)); }

    static std::string Narrow(const wchar_t* text, int32_t length)
    {
        std::string out;
        for (int32_t i = 0; text != nullptr && (length < 0 ? text[i] != 0 : i < length); ++i)
            AppendUTF8(out, static_cast<uint32_t>(text[i]));
        return out;
    }
};

// An engine memory stream over a copy of the bytes, opened for reading.
class SxcMemoryInput {
public:
    explicit SxcMemoryInput(const SxcBytes& bytes) : m_bytes(bytes)
    {
        EosMemoryStreamParam param{m_bytes.data(), static_cast<int64_t>(m_bytes.size()),
                                   static_cast<int64_t>(m_bytes.size())};
        CreateStream(&m_stream, kEosStreamMemory, &param, kEosOpenRead);
    }
    ~SxcMemoryInput() { ReleaseStream(&m_stream); }
    SxcMemoryInput(const SxcMemoryInput&) = delete;
    SxcMemoryInput& operator=(const SxcMemoryInput&) = delete;
    IEosStream* Stream() const { return m_stream; }

private:
    SxcBytes m_bytes;
    IEosStream* m_stream = nullptr;
};

inline bool SxcDecodeEvents(CSXCCodec& codec, const SxcBytes& file, ISXCContentSink* recorder)
{
    SxcMemoryInput input(file.empty() ? SxcBytes{0} : file);
    CXEKStreamWrapper wrapper(input.Stream());
    return codec.Decode(&wrapper, recorder);
}

// The decoded document as XML text through the XML writer; "<failed>" when
// the decoder answers false.
inline std::string SxcDecodeXml(CSXCCodec& codec, const SxcBytes& file)
{
    SxcMemoryInput input(file.empty() ? SxcBytes{0} : file);
    CXEKStreamWrapper in(input.Stream());
    IEosStream* out = nullptr;
    CreateStream(&out, kEosStreamDynamicMemory, nullptr, kEosOpenTruncRW);
    CXEKStreamWrapper wrapped(out);
    CSXCXmlWriter writer(&wrapped);
    const bool ok = codec.Decode(&in, &writer);
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    LoadStream(out, &bytes, &length);
    std::string xml(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    ReleaseStream(&out);
    return ok ? xml : "<failed>";
}

// A codec holding the schema of the builder.
inline void SxcLoadSchema(CSXCCodec& codec, const SxcSchemaBuilder& schema)
{
    const SxcBytes bytes = schema.Bytes();
    SxcMemoryInput input(bytes);
    CXEKStreamWrapper wrapper(input.Stream());
    codec.LoadSchemaFromStream(&wrapper);
}
