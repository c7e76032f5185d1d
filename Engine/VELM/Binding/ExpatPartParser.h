// The part parser of XML text: an adapter over Expat that reads a part in
// 64 KiB chunks straight into Expat's buffer and reports it to a binding
// handler, a text run between two tags as one whole event. An element whose
// start the handler refuses is skipped with its content and its end tag.
//
// Expat is a C library: no exception of a handler may unwind through it. A
// callback that throws stops the parser, and the parse answers 1. Expat's
// guard against entity expansion stays on and no external entity is loaded.
#pragma once

#include <string>
#include <vector>

#include "Engine/VELM/Binding/IXEKPartParser.h"

struct XML_ParserStruct;

class CXEKExpatPartParser final : public IXEKPartParser {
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
    // Binary parts are not this parser's: 3.
    int ParseWrappedStream(ISXCStream* stream) override;
    int ParseBuffer(const void* data, int64_t size) override;

    // The size of the chunks a stream is read in.
    static constexpr int kChunkSize = 65536;

private:
    struct Callbacks;
    friend struct Callbacks;

    // A fresh parse on the parser; false when Expat cannot be reset.
    bool Begin();
    // The handler's start of the document; false when it threw.
    bool StartDocument();
    bool EndDocument();
    // Reports the text collected since the last tag, when there is any.
    void FlushText();

    CXEKSaxEvents* m_handler = nullptr;
    void* m_userData = nullptr;
    XML_ParserStruct* m_parser = nullptr;
    std::wstring m_elementName;
    std::wstring m_pending;
    int m_skipDepth = 0;
    bool m_used = false;
    bool m_threw = false;
    bool m_outOfMemory = false;
    std::vector<wchar_t> m_wide;
};
