// A PDF file opened by the engine's file parser as the document opens it:
// file callbacks (bytes in memory, or the stdio file object for a path), the
// whole-file window over them, CDPKParser::Open, and the window told its
// parser. The parser's objects go before the window and the file do.
// Header-only: the PDF test executables, fuzzers and benchmarks link the
// PDF library themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/pdf/MemoryFileOp.h"

class PdfOpenedFile {
public:
    // Over bytes in memory.
    explicit PdfOpenedFile(std::vector<uint8_t> bytes, int cacheStreams = 0)
        : m_memory(std::make_unique<MemoryFileOp>(std::move(bytes)))
    {
        Start(m_memory.get(), cacheStreams);
    }
    // Over the file at path.
    explicit PdfOpenedFile(const std::string& path, int cacheStreams = 0)
    {
        const std::wstring wide(path.begin(), path.end());
        m_std = std::make_unique<CDPKStdFileStream>(wide.c_str());
        Start(m_std.get(), cacheStreams);
    }
    ~PdfOpenedFile()
    {
        parser.Release();
        if (whole != nullptr)
            whole->Release();
    }
    PdfOpenedFile(const PdfOpenedFile&) = delete;
    PdfOpenedFile& operator=(const PdfOpenedFile&) = delete;

    // The object's value (null when it does not load).
    CDPKValue Load(int number, int generation = 0)
    {
        CDPKValue v;
        parser.LoadObject(v, number, generation);
        return v;
    }
    bool Authenticate(const std::string& password)
    {
        return parser.Authenticate(reinterpret_cast<const uint8_t*>(password.data()), int(password.size()));
    }
    IDPKCBFileOP* File() { return m_memory ? static_cast<IDPKCBFileOP*>(m_memory.get()) : m_std.get(); }

    CDPKParser parser;
    CDPKFileStream* whole = nullptr;

private:
    void Start(IDPKCBFileOP* file, int cacheStreams)
    {
        whole = CDPKFileStream::Create(nullptr, file, 0, -1, int32_t(file->GetSize()), CDPKValue::Null(), nullptr,
                                       CDPKFileStream::kSmallCapacity);
        if (whole == nullptr)
            return;
        whole->AddRef();
        parser.Open(whole, cacheStreams);
        whole->SetParser(&parser);
    }

    std::unique_ptr<MemoryFileOp> m_memory;
    std::unique_ptr<CDPKStdFileStream> m_std;
};
