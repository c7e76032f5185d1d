// The part parser of XML text: an adapter over the engine's XML event reader
// that reads a part in 64 KiB chunks straight into Expat's buffer (a part
// already in memory goes to Expat at once) and
// reports it to a binding handler, a text run between two tags as one whole
// event. An element whose start the handler refuses is skipped with its
// content and its end tag.
//
// A handler callback that throws stops the parse, which answers 1 (8 for
// bad_alloc). Entities are the event reader's: no external entity is
// loaded and amplification is refused.
#pragma once

#include <string>
#include <vector>

#include "Engine/Base/XmlEventReader.h"
#include "Engine/VELM/Binding/IXEKPartParser.h"

class CXEKExpatPartParser final : public IXEKPartParser, private CXmlEventReader {
public:
    CXEKExpatPartParser();
    ~CXEKExpatPartParser() override;
    CXEKExpatPartParser(const CXEKExpatPartParser&) = delete;
    CXEKExpatPartParser& operator=(const CXEKExpatPartParser&) = delete;

    IXEKPartParser* SetHandler(CXEKSaxEvents* handler) override;
    IXEKPartParser* SetUserData(void* userData) override;
    CXEKSaxEvents* GetHandler() override { return m_handler; }
    void* GetUserData() override { return m_userData; }
    // 0; 1 when Expat reported an error or a handler callback threw; 5 for
    // a null argument; 8 out of memory; the stream's own codes.
    int ParseText(const wchar_t* text) override;
    int ParseStream(IEosStream* stream) override;
    // The same, in chunks of that size: a stream read ahead on another
    // thread hands over smaller pieces sooner.
    int ParseStreamInChunks(IEosStream* stream, size_t chunk);
    // Binary parts are not this parser's: 3.
    int ParseWrappedStream(ISXCStream* stream) override;
    int ParseBuffer(const void* data, int64_t size) override;
    // The bytes of the last part read.
    using CXmlEventReader::BytesRead;

    // The size of the chunks a stream is read in.
    static constexpr int kChunkSize = 65536;

private:
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacters(const char* text, size_t length) override;

    // A fresh parse; false when Expat cannot be made or reset.
    bool BeginPart();
    // The handler's start of the document; false when it threw.
    bool StartDocument();
    bool EndDocument();
    // A whole part in memory: begun, fed at once and ended.
    int ParseBytes(const void* data, size_t size);
    // Feeds the whole text of a begun part and ends the document.
    int FeedWhole(const void* data, size_t size);
    // Reports the text collected since the last tag, when there is any.
    void FlushText();

    CXEKSaxEvents* m_handler = nullptr;
    void* m_userData = nullptr;
    std::wstring m_elementName;
    std::wstring m_pending;
    // The run being reported; kept with its storage, so that texts do not
    // each allocate anew.
    std::wstring m_reported;
    int m_skipDepth = 0;
    // The handler asked to stop reading: the rest of the part is not wanted.
    bool m_stopped = false;
};
