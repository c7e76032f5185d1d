// The parser interface of the part loader: a parser reads one part, XML text
// or the binary SXC form, and reports it as events on a binding handler.
#pragma once

#include <cstdint>

class CXEKSaxEvents;
class IEosStream;
class ISXCStream;

class IXEKPartParser {
public:
    virtual ~IXEKPartParser() = default;
    virtual IXEKPartParser* SetHandler(CXEKSaxEvents* handler) = 0;
    // A second value kept for the caller; the parsers do not use it.
    virtual IXEKPartParser* SetUserData(void* userData) = 0;
    virtual CXEKSaxEvents* GetHandler() = 0;
    virtual void* GetUserData() = 0;
    // Each parse answers 0, or a status code.
    virtual int ParseText(const wchar_t* text) = 0;
    // The stream must be open for reading.
    virtual int ParseStream(IEosStream* stream) = 0;
    virtual int ParseWrappedStream(ISXCStream* stream) = 0;
    virtual int ParseBuffer(const void* data, int64_t size) = 0;
};

// Where ParseBufferAsStream reports a step that answered 1.
struct XEKParseBufferLocations {
    int create;
    int open;
    int parse;
};

// The bytes as a memory stream opened for reading, given to the parser's
// ParseStream: 5 for missing data or a size of 0 or less; 8 without a
// stream; otherwise the steps' codes, 1 becoming the step's location.
int ParseBufferAsStream(IXEKPartParser& parser, const void* data, int64_t size,
                        const XEKParseBufferLocations& locations);
