/*
 * Decodes binary XML parts with one codec per parser and passes the events to the binding handler.
 * A factory makes the parser and tries to load its schema; a failed load is not reported there but
 * shows in GetSchemaRecord and in every later parse. The file and stream parses meet in
 * DecodeInto, which checks the schema, connects handler and user data to an adapter and turns the
 * outcome into a status. Both must therefore be set before the parse begins.
 */
#include "Engine/VELM/Binding/BinaryPartParser.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/SXCMemoryStream.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kBinaryPartParserFile = EngineResult::LocationFile::kXEKBinaryPartParser;
// One code for each step of ParseBuffer, handed over in the order create, open, parse.
constexpr int kBinaryPartParserBufferCreateFailed = Location(kBinaryPartParserFile, 176);
constexpr int kBinaryPartParserBufferOpenFailed = Location(kBinaryPartParserFile, 178);
constexpr int kBinaryPartParserBufferParseFailed = Location(kBinaryPartParserFile, 179);

// Covers a codec that was never allocated as well as one whose schema did not load, so callers
// need no null check of their own.
bool HasSchema(const CSXCCodec* codec)
{
    return codec != nullptr && codec->GetSchemaRef() != nullptr && codec->GetSchemaRef()->Schema() != nullptr;
}

// Runs one decode into an adapter over the handler; no exception leaves.
template <class Decode>
int DecodeInto(CSXCCodec* codec, CXEKSaxEvents* handler, void* userData, Decode decode)
{
    if (!HasSchema(codec))
        return EngineResult::kFailed;
    try {
        // The adapter lives for one decode, so nothing of an earlier handler or user data carries
        // over to the next parse.
        CSXCMemoryStream adapter;
        adapter.SetHandler(handler);
        adapter.SetUserData(userData);
        return decode(*codec, adapter) ? EngineResult::kOk : EngineResult::kFailed;
    } catch (...) {
        // Exceptions, running out of memory included, end in the same status as a decode that
        // returned false.
        return EngineResult::kFailed;
    }
}

} // namespace

// Without memory the codec stays null and the parser still exists; HasSchema then makes its parses
// fail.
CXEKBinaryPartParser::CXEKBinaryPartParser() : m_codec(new (std::nothrow) CSXCCodec()) {}

// Defined here because the header only declares CSXCCodec, and unique_ptr needs the complete type
// to delete it.
CXEKBinaryPartParser::~CXEKBinaryPartParser() = default;

CXEKBinaryPartParser* CXEKBinaryPartParser::CreateFromPath(const wchar_t* schemaPath)
{
    auto* parser = new (std::nothrow) CXEKBinaryPartParser();
    if (parser != nullptr && parser->m_codec != nullptr && schemaPath != nullptr) {
        try {
            parser->m_codec->LoadSchema(schemaPath);
        } catch (...) {
            // A schema file that cannot be opened leaves the codec without one.
        }
    }
    // Returned even when the schema did not load; the caller receives the only pointer to the
    // parser.
    return parser;
}

CXEKBinaryPartParser* CXEKBinaryPartParser::CreateFromCachedSchema(const uint8_t* schemaRecord)
{
    auto* parser = new (std::nothrow) CXEKBinaryPartParser();
    if (parser != nullptr && parser->m_codec != nullptr && schemaRecord != nullptr)
        parser->m_codec->LoadSchemaById(schemaRecord);
    return parser;
}

CXEKBinaryPartParser* CXEKBinaryPartParser::CreateFromStream(ISXCStream* stream)
{
    auto* parser = new (std::nothrow) CXEKBinaryPartParser();
    if (parser != nullptr && parser->m_codec != nullptr && stream != nullptr) {
        try {
            parser->m_codec->LoadSchemaFromStream(stream);
        } catch (...) {
        }
    }
    return parser;
}

const uint8_t* CXEKBinaryPartParser::GetSchemaRecord() const
{
    // The identifier of a schema that did not load names nothing: a context
    // that kept it would fail every later binary part.
    return HasSchema(m_codec.get()) ? m_codec->GetSchemaId() : nullptr;
}

IXEKPartParser* CXEKBinaryPartParser::SetHandler(CXEKSaxEvents* handler)
{
    // Only the pointer is kept and the destructor does not delete it, so the handler must outlive
    // the parses that use it.
    m_handler = handler;
    return this;
}

IXEKPartParser* CXEKBinaryPartParser::SetUserData(void* userData)
{
    m_userData = userData;
    return this;
}

int CXEKBinaryPartParser::ParseText(const wchar_t*) { return EngineResult::kNotSupported; }

int CXEKBinaryPartParser::ParseWrappedStream(ISXCStream* stream)
{
    // Null gives 1 here, while ParseStream answers 5 before it gets this far.
    if (stream == nullptr)
        return EngineResult::kFailed;
    return DecodeInto(m_codec.get(), m_handler, m_userData,
                      [stream](CSXCCodec& codec, CSXCMemoryStream& adapter) { return codec.Decode(stream, &adapter); });
}

int CXEKBinaryPartParser::ParseFile(const wchar_t* path)
{
    if (path == nullptr)
        return EngineResult::kFailed;
    return DecodeInto(m_codec.get(), m_handler, m_userData,
                      [path](CSXCCodec& codec, CSXCMemoryStream& adapter) { return codec.DecodeFile(path, &adapter); });
}

int CXEKBinaryPartParser::ParseStream(IEosStream* stream)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    // The wrapper can live on the stack because the decode is over before this method returns.
    CXEKStreamWrapper wrapper(stream);
    return ParseWrappedStream(&wrapper);
}

int CXEKBinaryPartParser::ParseBuffer(const void* data, int64_t size)
{
    return ParseBufferAsStream(*this, data, size, {kBinaryPartParserBufferCreateFailed, kBinaryPartParserBufferOpenFailed, kBinaryPartParserBufferParseFailed});
}
