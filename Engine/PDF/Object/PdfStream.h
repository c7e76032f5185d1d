// CDPKStream: the PDF stream object, a dictionary plus a body of bytes. The
// body is a range of the document file (streams the object parser reads),
// an inline image's data inside a content stream, or a buffer in memory
// (streams the engine makes, held by a CDPKStreamData). Every reader of
// stream data gets the decoded bytes from OpenDecoded, which builds the
// decode chain of the filters the dictionary names, anew for every call.
//
// The filter chain itself (CreateDecodeChain, CreateFilterStream) is built by
// the filter layer above, which the stream object reaches through the
// IDPKDecoderSource it installs.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKByteStream;
class CDPKDict;
class CDPKParser;
class CDPKRawStream;
class CDPKStreamData;

class CDPKStream final : public CDPKObject {
public:
    // Object keys longer than this (128 bits) are refused.
    static constexpr int kMaxKeyBytes = 16;
    // Raw data is copied to an output through a buffer of this size.
    static constexpr int32_t kCopyBufferSize = 10240;

    // out = a stream over data length bytes at data offset of the file source
    // reads (a window; one reference is added), with a copy of dictionary.
    static void CreateFromParser(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                                 const CDPKValue& dictionary, CDPKRawStream* source, int32_t dataOffset,
                                 int32_t dataLength);
    // out = a stream whose data are an inline image's stream (one reference
    // is added; the raw data or the decode chain over them), handed out as it
    // is by OpenDecoded, with the inline image's dictionary.
    static void CreateInline(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                             CDPKByteStream* inlineStream);
    // out = a stream in memory that takes holder over (it is destroyed with
    // the stream); the dictionary is the holder's.
    static void CreateInMemory(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                               CDPKStreamData* holder);

    void VisitRefs(CDPKRefVisitor* visitor) override;
    void Destroy() override;
    int GetType() const override;
    // The dictionary, then the data framed by "stream\n" and "\nendstream\r".
    // A stream in memory whose Filter is FlateDecode is compressed first and
    // its Length set; should compression fail, Filter and DecodeParms are
    // removed so that the dictionary describes the plain bytes written. A
    // stream from the file copies its raw bytes (decrypted when it carries an
    // RC4 object key) from its window; when the output is the document's own
    // file the output is put back at its end before every write, since the
    // window's reads move the shared file position into the old data. A
    // stream of an encrypted document writes nothing: kWriteRefused.
    int Write(IDPKCBFileOP* output) override;

    // Stores an object key of keyBits bits: 1; with a null key or more than
    // 128 bits the stream keeps no key and 0 is returned.
    int SetKey(const uint8_t* key, int keyBits);

    // A new decoded byte stream over the data (the caller holds its one
    // reference and releases it), not yet reset. An inline image gives its
    // own stream, undecoded. A stream in memory is read from a copy of the
    // bytes it holds now, through its filters, except that FlateDecode is
    // undone only once a save has compressed them. A dictionary whose
    // Filter has a wrong type, and a stream in memory without data, give
    // null.
    CDPKByteStream* OpenDecoded();

    // The stream dictionary: a direct dictionary, or the none value.
    const CDPKValue& GetDictValue() const { return m_dictionary; }
    CDPKDict* GetDict() const { return m_dictionary.GetDict(); }
    CDPKRawStream* GetSource() const { return m_source; }
    int32_t GetDataOffset() const { return m_dataOffset; }
    int32_t GetDataLength() const { return m_dataLength; }
    bool IsInMemory() const { return m_inMemory != 0; }
    CDPKStreamData* GetDataHolder() const { return m_holder; }
    bool HasKey() const { return m_hasKey != 0; }
    const uint8_t* GetKey() const { return m_key; }
    int GetKeyLength() const { return m_keyLength; }

    // The decode chain of the filters dictionary names over raw: the raw
    // stream itself when there is nothing to decode, null when the Filter
    // entry has a wrong type (neither a name nor an array). Stages are made
    // with count 0, each holding one reference on the one before; the
    // caller adds its own on the result. The document's crypt filter comes
    // first when it uses crypt filters. variant reaches only a DCT stage.
    static CDPKByteStream* CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number,
                                             int generation, bool variant);
    // One stage for filter name over source, its parameters read from
    // parameters (defaults unless a dictionary); count 0. An Identity crypt
    // filter (named, or by default) decodes nothing: source itself is given
    // back. Null only when memory runs out.
    static CDPKByteStream* CreateFilterStream(CDPKRawStream* raw, const char* name, CDPKParser* parser,
                                              CDPKByteStream* source, const CDPKValue& parameters, int number,
                                              int generation, bool variant);

private:
    CDPKStream(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);
    ~CDPKStream() override;

    int WriteInMemory(IDPKCBFileOP* output);
    int WriteFromFile(IDPKCBFileOP* output);
    int WriteDictionary(IDPKCBFileOP* output);
    CDPKParser* GetDocumentParser() const;
    // A window over the body (one reference for the caller), told the
    // document's parser and the object key; null when it cannot be made.
    CDPKRawStream* OpenRawWindow();
    // OpenDecoded for a stream in memory.
    CDPKByteStream* OpenInMemory();

    CDPKValue m_dictionary;
    CDPKByteStream* m_ready = nullptr;  // inline image; one reference
    CDPKStreamData* m_holder = nullptr; // owned when in memory
    CDPKRawStream* m_source = nullptr;  // one reference
    int32_t m_dataOffset = 0;
    int32_t m_dataLength = 0;
    uint8_t m_inMemory = 0;
    uint8_t m_hasKey = 0;
    uint8_t m_key[kMaxKeyBytes] = {};
    int32_t m_keyLength = 0;
};
