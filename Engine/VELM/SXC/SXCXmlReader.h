// The XML reader of the encoder: the engine's XML event reader (the
// document's byte-order mark or declaration decides the encoding), its
// strings decoded to wide text (one character per code point) and handed to
// an ISXCSaxHandler.
#pragma once

#include "Engine/Base/XmlEventReader.h"
#include "Engine/VELM/SXC/ISXCSaxHandler.h"

class CSXCXmlReader final : private CXmlEventReader {
public:
    static constexpr int kBufferSize = 65536;

    explicit CSXCXmlReader(ISXCSaxHandler* handler);
    ~CSXCXmlReader() override;
    CSXCXmlReader(const CSXCXmlReader&) = delete;
    CSXCXmlReader& operator=(const CSXCXmlReader&) = delete;

    // 1 when the whole file was parsed; 0 without parser or handler or on a
    // parse error; -1 when the file cannot be opened or read or no buffer is
    // given.
    int ParseFile(const char* path);

private:
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacters(const char* text, size_t length) override;

    ISXCSaxHandler* m_handler;
};
