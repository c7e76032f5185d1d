// A document file in memory for tests of stream objects and decode chains:
// stream bodies laid out one after another in a memory file (with a little
// filler between them), the whole-file window over it with the document
// double as its parser, and stream objects over the bodies.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"

class PdfStreamFile {
public:
    explicit PdfStreamFile(CPdfDocumentDouble& document) : m_document(document), m_file({}) {}
    ~PdfStreamFile()
    {
        if (m_window != nullptr)
            m_window->Release();
    }
    PdfStreamFile(const PdfStreamFile&) = delete;
    PdfStreamFile& operator=(const PdfStreamFile&) = delete;

    // Lays body out in the file; the index to make its stream with. Bodies
    // are added before the first stream is made.
    size_t Add(const std::vector<uint8_t>& body);
    // A stream object number/generation over body with dictionary (the
    // window is made at the first call).
    CDPKValue Stream(size_t body, const CDPKValue& dictionary, int number = 1, int generation = 0);
    int32_t Offset(size_t body) const { return m_bodies[body].first; }

    MemoryFileOp& File() { return m_file; }
    // The whole-file window; null before the first stream.
    CDPKFileStream* Window() const { return m_window; }

private:
    CPdfDocumentDouble& m_document;
    std::vector<uint8_t> m_bytes;
    std::vector<std::pair<int32_t, int32_t>> m_bodies;
    MemoryFileOp m_file;
    CDPKFileStream* m_window = nullptr;
};

// Everything a decoded stream delivers after a Reset: in Read calls of
// piece bytes, or (piece 0) byte by byte with NextByte.
inline std::vector<uint8_t> ReadDecoded(CDPKByteStream* stream, int32_t piece = 4096);
// The same for a stream object: opened, read, released.
inline std::vector<uint8_t> ReadStreamObject(const CDPKValue& stream, int32_t piece = 4096);

inline size_t PdfStreamFile::Add(const std::vector<uint8_t>& body)
{
    // Filler around each body, so that reading past a body's end shows.
    static const char kFiller[] = "\nendstream\r%filler%\n";
    m_bytes.insert(m_bytes.end(), kFiller, kFiller + sizeof kFiller - 1);
    m_bodies.push_back({int32_t(m_bytes.size()), int32_t(body.size())});
    m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    return m_bodies.size() - 1;
}

inline CDPKValue PdfStreamFile::Stream(size_t body, const CDPKValue& dictionary, int number, int generation)
{
    if (m_window == nullptr) {
        static const char kTail[] = "\nendstream\r%%EOF\n";
        m_bytes.insert(m_bytes.end(), kTail, kTail + sizeof kTail - 1);
        m_file = MemoryFileOp(m_bytes);
        m_window = CDPKFileStream::Create(&m_document, &m_file, 0, -1, int32_t(m_bytes.size()), CDPKValue::Null(),
                                          nullptr, CDPKFileStream::kSmallCapacity);
        m_window->AddRef();
    }
    CDPKValue stream;
    CDPKStream::CreateFromParser(stream, &m_document, 1, number, generation, dictionary, m_window, m_bodies[body].first,
                                 m_bodies[body].second);
    return stream;
}

inline std::vector<uint8_t> ReadDecoded(CDPKByteStream* stream, int32_t piece)
{
    std::vector<uint8_t> out;
    if (stream == nullptr)
        return out;
    stream->Reset();
    if (piece <= 0) {
        for (int c; (c = stream->NextByte()) != -1;)
            out.push_back(uint8_t(c));
        return out;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    for (;;) {
        int32_t got = 0;
        stream->Read(buffer.data(), piece, &got);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

inline std::vector<uint8_t> ReadStreamObject(const CDPKValue& stream, int32_t piece)
{
    auto* object = static_cast<CDPKStream*>(stream.IsStream() ? stream.GetObject() : nullptr);
    if (object == nullptr)
        return {};
    CDPKByteStream* decoded = object->OpenDecoded();
    std::vector<uint8_t> out = ReadDecoded(decoded, piece);
    if (decoded != nullptr) {
        decoded->Restore();
        decoded->Release();
    }
    return out;
}
