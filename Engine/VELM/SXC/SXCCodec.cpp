/*
 * Manages the codec's schema reference and wraps the codec in flat functions that work on the
 * caller's pointer. A load puts a fresh reference in place and then reads into it, and decoding a
 * file opens it and hands the stream to Decode. The flat decode and encode functions turn results
 * into 1 or 0 and swallow exceptions. A schema has to be loaded before a decode can succeed.
 */
#include "Engine/VELM/SXC/SXCCodec.h"

#include <memory>

#include "Engine/VELM/SXC/SXCXmlWriter.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

CSXCCodec::CSXCCodec() { m_scratch.reserve(1024); }

CSXCCodec::~CSXCCodec() = default;

bool CSXCCodec::LoadSchema(const wchar_t* path)
{
    if (path == nullptr)
        return false;
    // The old reference is gone before the load runs, so a failed load does not bring it back.
    m_schema = std::make_unique<CSXCSchemaRef>();
    return m_schema->LoadFromFile(path);
}

bool CSXCCodec::LoadSchemaFromStream(ISXCStream* stream)
{
    if (stream == nullptr)
        return false;
    m_schema = std::make_unique<CSXCSchemaRef>();
    return m_schema->LoadFromStream(stream);
}

bool CSXCCodec::LoadSchemaById(const uint8_t* id)
{
    if (id == nullptr)
        return false;
    m_schema = std::make_unique<CSXCSchemaRef>();
    return m_schema->LoadById(id);
}

const uint8_t* CSXCCodec::GetSchemaId() const { return m_schema ? m_schema->Id() : nullptr; }

bool CSXCCodec::DecodeFile(const wchar_t* path, ISXCContentSink* sink)
{
    if (!m_schema || path == nullptr || sink == nullptr)
        return false;
    std::unique_ptr<CXEKFileStreamWrapper> input = CXEKFileStreamWrapper::Open(path, false);
    return input && Decode(input.get(), sink);
}

void CreateSXCCodec(CSXCCodec** codec, const wchar_t* schemaPath)
{
    if (codec == nullptr)
        return;
    // The unique_ptr owns the codec until release; if the allocation fails, *codec keeps its
    // former value.
    std::unique_ptr<CSXCCodec> made(new (std::nothrow) CSXCCodec);
    if (!made)
        return;
    try {
        made->LoadSchema(schemaPath);
    } catch (...) {
        // The codec is handed out without a schema; its decodes and
        // encodes fail.
    }
    *codec = made.release();
}

void DestroySXCCodec(CSXCCodec** codec)
{
    if (codec == nullptr)
        return;
    delete *codec;
    *codec = nullptr;
}

int DecodeSXCFile(CSXCCodec** codec, const wchar_t* sxcPath, const wchar_t* xmlPath)
{
    if (codec == nullptr || *codec == nullptr || sxcPath == nullptr || xmlPath == nullptr)
        return 0;
    try {
        std::unique_ptr<CXEKFileStreamWrapper> output = CXEKFileStreamWrapper::Open(xmlPath, true);
        if (!output)
            return 0;
        // Declared after output, so it is destroyed first, while the stream it was given still
        // exists.
        CSXCXmlWriter writer(output.get());
        const bool decoded = (*codec)->DecodeFile(sxcPath, &writer);
        // A write that failed on the way is a failed decode too.
        return decoded && output->Close() == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int EncodeSXCFile(CSXCCodec** codec, const wchar_t* xmlPath, const wchar_t* sxcPath)
{
    if (codec == nullptr || *codec == nullptr)
        return 0;
    try {
        return (*codec)->EncodeFile(xmlPath, sxcPath) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
