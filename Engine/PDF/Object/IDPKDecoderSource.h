// Where a stream object gets the decode stages its Filter entry names. The
// filters sit above the objects (a stage may read stream objects of its own,
// JBIG2 globals) and above the file parser (crypt filters), while the parser
// itself decodes cross-reference and object streams through the stream
// object: so the stream object asks this interface, which the filter layer
// implements and installs before main.
#pragma once

class CDPKByteStream;
class CDPKParser;
class CDPKRawStream;
class CDPKValue;

class IDPKDecoderSource {
public:
    // What CDPKStream::CreateDecodeChain and CreateFilterStream answer (see
    // there).
    virtual CDPKByteStream* CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number,
                                              int generation, bool variant) const = 0;
    virtual CDPKByteStream* CreateFilterStream(CDPKRawStream* raw, const char* name, CDPKParser* parser,
                                               CDPKByteStream* source, const CDPKValue& parameters, int number,
                                               int generation, bool variant) const = 0;

protected:
    ~IDPKDecoderSource() = default;
};

// Installs the decoder source every stream object uses; the filter layer
// calls it once, before main, and it stays for the life of the process.
void DPKSetDecoderSource(const IDPKDecoderSource* source);
// The installed source; null when the filter layer is not linked in.
const IDPKDecoderSource* DPKGetDecoderSource();
