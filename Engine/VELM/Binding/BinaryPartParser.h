// The part parser of parts stored in the binary XML form: it owns a codec
// with the package's binary schema, decodes a part and hands its events,
// values typed, to the binding handler, so a binary part binds as its XML
// text would. Exceptions of the handler end the decode, which then fails.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/VELM/Binding/IXEKPartParser.h"

class CSXCCodec;

class CXEKBinaryPartParser final : public IXEKPartParser {
public:
    // Each makes the codec and loads its schema: from a schema file, from the
    // identifier of a schema an earlier parser loaded, or from a stream of
    // the package's own schema part. Null only without memory; a parser
    // whose schema did not load fails every parse with 1.
    static CXEKBinaryPartParser* CreateFromPath(const wchar_t* schemaPath);
    static CXEKBinaryPartParser* CreateFromCachedSchema(const uint8_t* schemaRecord);
    static CXEKBinaryPartParser* CreateFromStream(ISXCStream* stream);
    ~CXEKBinaryPartParser() override;

    // The 16-byte identifier of the codec's schema; null when none loaded.
    const uint8_t* GetSchemaRecord() const;

    IXEKPartParser* SetHandler(CXEKSaxEvents* handler) override;
    IXEKPartParser* SetUserData(void* userData) override;
    CXEKSaxEvents* GetHandler() override { return m_handler; }
    void* GetUserData() override { return m_userData; }
    // A binary part has no text form: 3.
    int ParseText(const wchar_t* text) override;
    // 5 for a null stream, else ParseWrappedStream over it.
    int ParseStream(IEosStream* stream) override;
    // 0, or 1 on any failure.
    int ParseWrappedStream(ISXCStream* stream) override;
    int ParseBuffer(const void* data, int64_t size) override;
    // The binary part in a file: 0, or 1 on any failure.
    int ParseFile(const wchar_t* path);

private:
    CXEKBinaryPartParser();

    CXEKSaxEvents* m_handler = nullptr;
    void* m_userData = nullptr;
    std::unique_ptr<CSXCCodec> m_codec;
};
