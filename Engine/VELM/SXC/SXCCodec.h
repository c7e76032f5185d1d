// The binary XML codec: one schema reference, decoding of binary XML files
// into content events (SXCDecoder.cpp) and encoding of XML files into them
// (SXCEncoder.cpp), and the flat entry points of the SXC stream decorator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/VELM/SXC/SXCSchema.h"

class ISXCContentSink;
class ISXCStream;

class CSXCCodec {
public:
    CSXCCodec();
    ~CSXCCodec();
    CSXCCodec(const CSXCCodec&) = delete;
    CSXCCodec& operator=(const CSXCCodec&) = delete;

    // Each load replaces the schema reference; a null argument changes
    // nothing. The result is the load's; a file that cannot be opened
    // leaves the codec without a schema.
    bool LoadSchema(const wchar_t* path);
    bool LoadSchemaFromStream(ISXCStream* stream);
    bool LoadSchemaById(const uint8_t* id);
    // The 16-byte identifier of the current reference; null without one.
    const uint8_t* GetSchemaId() const;
    const CSXCSchemaRef* GetSchemaRef() const { return m_schema.get(); }

    // Decodes one file from the stream's current position into the sink.
    // False for a missing argument or schema, a file of another schema, a
    // damaged compressed section, a structure that ends early or that makes
    // more elements than its size can stand for; no events are sent when the
    // file fails before its structure is walked.
    bool Decode(ISXCStream* input, ISXCContentSink* sink);
    // Decode of the file at path; false when it cannot be opened.
    bool DecodeFile(const wchar_t* path, ISXCContentSink* sink);
    // Encodes the XML file into a binary XML file at sxcPath; false (and no
    // file left at sxcPath) when the document does not match the schema or
    // cannot be written.
    bool EncodeFile(const wchar_t* xmlPath, const wchar_t* sxcPath);

private:
    std::unique_ptr<CSXCSchemaRef> m_schema;
    std::vector<wchar_t> m_scratch; // text values converted for the sink
};

// Flat entry points; the codec is passed by the address of the caller's
// pointer. No exception leaves them.
void CreateSXCCodec(CSXCCodec** codec, const wchar_t* schemaPath);
void DestroySXCCodec(CSXCCodec** codec);
// 1 success, 0 failure (also without a codec).
int DecodeSXCFile(CSXCCodec** codec, const wchar_t* sxcPath, const wchar_t* xmlPath);
int EncodeSXCFile(CSXCCodec** codec, const wchar_t* xmlPath, const wchar_t* sxcPath);

// The layout of the file header and section table.
namespace SXCFormat {
constexpr uint8_t kMagic[5] = {'?', '?', 'S', 'X', 'C'};
constexpr int32_t kVersion = 1;
constexpr int32_t kHeaderSize = 27;
constexpr uint8_t kFlagReserved8 = 8;
constexpr uint8_t kFlagReserved4 = 4;
constexpr uint8_t kFlagStructure = 2;
constexpr uint8_t kFlagValues = 1;
// Containers of this size or more are stored as their own zlib stream.
constexpr int64_t kSingleContainerSize = 16384;
} // namespace SXCFormat
