// A window stream over bytes in memory, held for one test: the memory file
// callbacks and the window on them (one reference, released at the end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/PDF/Parser/FileStream.h"
#include "support/pdf/MemoryFileOp.h"

class PdfWindow {
public:
    explicit PdfWindow(std::vector<uint8_t> bytes, int32_t start = 0, int32_t length = -1,
                       int32_t capacity = CDPKFileStream::kSmallCapacity)
        : m_file(std::move(bytes))
    {
        m_stream = CDPKFileStream::Create(nullptr, &m_file, start, length, int32_t(m_file.GetSize()), CDPKValue::Null(),
                                          nullptr, capacity);
        if (m_stream != nullptr) {
            m_stream->AddRef();
            m_stream->Reset();
        }
    }
    explicit PdfWindow(const std::string& text) : PdfWindow(std::vector<uint8_t>(text.begin(), text.end())) {}
    PdfWindow(const PdfWindow&) = delete;
    PdfWindow& operator=(const PdfWindow&) = delete;
    ~PdfWindow()
    {
        if (m_stream != nullptr)
            m_stream->Release();
    }

    CDPKFileStream* operator->() const { return m_stream; }
    CDPKFileStream* Get() const { return m_stream; }
    MemoryFileOp& File() { return m_file; }

private:
    MemoryFileOp m_file;
    CDPKFileStream* m_stream = nullptr;
};
