#include "Engine/PDF/Object/PdfStream.h"

#include <cstring>
#include <new>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/FileCallbacks.h"
#include "Engine/PDF/Object/IDPKDecoderSource.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/RawStream.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Object/StreamMemory.h"

namespace {

constexpr int kStreamFromStart = 0;
constexpr int kStreamFromCurrent = 1;

constexpr char kStreamStart[] = "stream\n";
constexpr char kStreamEnd[] = "\nendstream\r";

int WriteText(IDPKCBFileOP* output, const char* text)
{
    int32_t length = int32_t(std::strlen(text));
    output->Write(text, length);
    return length;
}

// Set before main by the filter layer and only read afterwards.
const IDPKDecoderSource* g_decoderSource = nullptr;

} // namespace

void DPKSetDecoderSource(const IDPKDecoderSource* source) { g_decoderSource = source; }

const IDPKDecoderSource* DPKGetDecoderSource() { return g_decoderSource; }

CDPKByteStream* CDPKStream::CreateDecodeChain(CDPKRawStream* raw, const CDPKValue& dictionary, int number,
                                              int generation, bool variant)
{
    const IDPKDecoderSource* source = g_decoderSource;
    return source != nullptr ? source->CreateDecodeChain(raw, dictionary, number, generation, variant) : nullptr;
}

CDPKByteStream* CDPKStream::CreateFilterStream(CDPKRawStream* raw, const char* name, CDPKParser* parser,
                                               CDPKByteStream* source, const CDPKValue& parameters, int number,
                                               int generation, bool variant)
{
    const IDPKDecoderSource* decoders = g_decoderSource;
    return decoders != nullptr
               ? decoders->CreateFilterStream(raw, name, parser, source, parameters, number, generation, variant)
               : nullptr;
}

CDPKStream::CDPKStream(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
    : CDPKObject(owner, indirect, number, generation)
{
}

CDPKStream::~CDPKStream()
{
    if (m_inMemory != 0)
        delete m_holder;
    if (m_ready != nullptr)
        m_ready->Release();
    if (m_source != nullptr)
        m_source->Release();
}

void CDPKStream::CreateFromParser(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                                  const CDPKValue& dictionary, CDPKRawStream* source, int32_t dataOffset,
                                  int32_t dataLength)
{
    auto* stream = new (std::nothrow) CDPKStream(owner, indirect, number, generation);
    if (stream != nullptr) {
        stream->m_dictionary = dictionary;
        stream->m_source = source;
        if (source != nullptr)
            source->AddRef();
        stream->m_dataOffset = dataOffset;
        stream->m_dataLength = dataLength;
    }
    out.SetObject(kDPKTagStreamObject, stream);
}

void CDPKStream::CreateInline(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                              CDPKByteStream* inlineStream)
{
    auto* stream = new (std::nothrow) CDPKStream(owner, indirect, number, generation);
    if (stream != nullptr && inlineStream != nullptr) {
        stream->m_dictionary = inlineStream->GetDict();
        stream->m_ready = inlineStream;
        inlineStream->AddRef();
    }
    out.SetObject(kDPKTagStreamObject, stream);
}

void CDPKStream::CreateInMemory(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                                CDPKStreamData* holder)
{
    auto* stream = new (std::nothrow) CDPKStream(owner, indirect, number, generation);
    if (stream == nullptr) {
        delete holder;
    } else {
        if (holder != nullptr)
            stream->m_dictionary = holder->GetDictionary();
        stream->m_holder = holder;
        stream->m_inMemory = 1;
    }
    out.SetObject(kDPKTagStreamObject, stream);
}

void CDPKStream::VisitRefs(CDPKRefVisitor* visitor)
{
    if (!m_dictionary.IsNone()) {
        const CDPKValue dictionary(m_dictionary);
        dictionary.VisitRefs(visitor);
    }
}

void CDPKStream::Destroy() { delete this; }

int CDPKStream::GetType() const { return kDPKTagStream; }

int CDPKStream::SetKey(const uint8_t* key, int keyBits)
{
    if (key == nullptr || keyBits < 0 || keyBits > kMaxKeyBytes * 8) {
        m_hasKey = 0;
        return 0;
    }
    m_keyLength = keyBits / 8;
    std::memcpy(m_key, key, size_t(m_keyLength));
    m_hasKey = 1;
    return 1;
}

CDPKParser* CDPKStream::GetDocumentParser() const
{
    // The owner of a stream read from a document is the document's parser.
    return m_owner != nullptr ? m_owner->GetFileParser() : nullptr;
}

CDPKRawStream* CDPKStream::OpenRawWindow()
{
    CDPKRawStream* window = m_source->OpenWindow(m_dataOffset, m_dataLength, m_dictionary);
    if (window == nullptr)
        return nullptr;
    window->AddRef();
    if (CDPKParser* parser = GetDocumentParser())
        window->SetParser(parser);
    // The RC4 state of the object key decrypts the bytes as the window
    // refills.
    if (m_hasKey != 0)
        window->SetObjectKey(m_key, m_number, m_generation, m_keyLength * 8);
    return window;
}

CDPKByteStream* CDPKStream::OpenDecoded()
{
    if (m_ready != nullptr) {
        m_ready->AddRef();
        return m_ready;
    }
    if (m_inMemory != 0)
        return OpenInMemory();
    if (m_source == nullptr)
        return nullptr;
    // Held while the chain is built: a chain that fails releases what it made.
    CDPKRawStream* window = OpenRawWindow();
    if (window == nullptr)
        return nullptr;
    CDPKByteStream* decoded = CreateDecodeChain(window, m_dictionary, m_number, m_generation, false);
    if (decoded != nullptr)
        decoded->AddRef();
    window->Release();
    return decoded;
}

CDPKByteStream* CDPKStream::OpenInMemory()
{
    if (m_holder == nullptr)
        return nullptr;
    CDPKMemoryStream* raw = CDPKMemoryStream::Create(m_holder->GetData(), m_holder->GetLength(), m_dictionary);
    if (raw == nullptr)
        return nullptr;
    raw->AddRef();
    // A FlateDecode stream holds its plain bytes until a save compresses
    // them (WriteInMemory): until then there is nothing to inflate.
    CDPKValue filter;
    if (const CDPKDict* dictionary = GetDict(); dictionary != nullptr)
        dictionary->Get(filter, DPKNames::Filter);
    const bool plain = !m_holder->IsCompressed() && filter.IsName() &&
                       std::strcmp(filter.GetName(), DPKNames::FlateDecode) == 0;
    CDPKByteStream* decoded =
        CreateDecodeChain(raw, plain ? CDPKValue::Null() : m_dictionary, m_number, m_generation, false);
    if (decoded != nullptr)
        decoded->AddRef();
    raw->Release();
    return decoded;
}

int CDPKStream::WriteDictionary(IDPKCBFileOP* output)
{
    CDPKObject* dictionary = m_dictionary.GetObject();
    return dictionary != nullptr ? dictionary->Write(output) : 0;
}

int CDPKStream::Write(IDPKCBFileOP* output)
{
    if (output == nullptr)
        return 0;
    // An encrypted document's data would go out decrypted.
    if (IsWriteRefused())
        return kWriteRefused;
    return m_inMemory != 0 ? WriteInMemory(output) : WriteFromFile(output);
}

int CDPKStream::WriteInMemory(IDPKCBFileOP* output)
{
    CDPKDict* dictionary = GetDict();
    if (dictionary != nullptr && m_holder != nullptr) {
        CDPKValue filter;
        dictionary->Get(filter, DPKNames::Filter);
        if (filter.IsName() && std::strcmp(filter.GetName(), DPKNames::FlateDecode) == 0) {
            if (!m_holder->Compress()) {
                // The bytes go out as they are: the dictionary must not claim
                // a filter they were never put through.
                dictionary->Remove(DPKNames::Filter);
                dictionary->Remove(DPKNames::DecodeParms);
            }
            CDPKValue length;
            length.SetInteger(m_holder->GetLength());
            dictionary->Set(DPKNames::Length, length);
        }
    }
    int count = WriteDictionary(output);
    if (m_holder == nullptr)
        return count;
    const int32_t length = m_holder->GetLength();
    count += WriteText(output, kStreamStart);
    if (length > 0)
        output->Write(m_holder->GetData(), length);
    count += WriteText(output, kStreamEnd);
    return count + length;
}

int CDPKStream::WriteFromFile(IDPKCBFileOP* output)
{
    int count = WriteDictionary(output);
    if (m_source == nullptr)
        return count;
    CDPKRawStream* window = OpenRawWindow();
    if (window == nullptr)
        return count;

    count += WriteText(output, kStreamStart);
    output->BeginStreamData();
    const int32_t length = window->GetLength();
    // Bytes beyond what the file held (a damaged file's Length, or this very
    // save's own output when the stream runs to the end of the file) are
    // not read: the body is completed with zeros to the length its
    // dictionary states.
    const int32_t held = window->GetHeldLength();
    // Where the output stands: the window's reads below move the shared
    // file's position into the stream's old data when the output is the
    // document's own file, so every write goes back here first.
    int32_t outputPosition = output->Seek(0, kStreamFromCurrent);
    window->Reset();
    uint8_t piece[kCopyBufferSize];
    for (int32_t done = 0; done < length;) {
        int32_t want = length - done < kCopyBufferSize ? length - done : kCopyBufferSize;
        int32_t got = 0;
        if (done < held)
            window->Read(piece, want < held - done ? want : held - done, &got);
        if (got <= 0) {
            std::memset(piece, 0, size_t(want));
            got = want;
        }
        MutexLock(DPKFileMutex);
        output->Seek(outputPosition, kStreamFromStart);
        output->WriteStreamData(piece, got);
        outputPosition = output->Seek(0, kStreamFromCurrent);
        MutexUnlock(DPKFileMutex);
        done += got;
    }
    // The window gives the shared file back its position from before the
    // copy; the output continues after the data.
    window->Restore();
    MutexLock(DPKFileMutex);
    output->Seek(outputPosition, kStreamFromStart);
    MutexUnlock(DPKFileMutex);
    output->EndStreamData();
    window->Release();
    count += WriteText(output, kStreamEnd);
    return count + (length > 0 ? length : 0);
}
