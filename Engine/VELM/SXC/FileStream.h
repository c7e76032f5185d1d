// The binary XML module's stream over a plain file: a stdio handle with a
// 1,024-byte read buffer. Opening a file that cannot be opened throws
// std::runtime_error("CFileStream -- Cannot open file!"); the module's flat
// entry points catch it. Files above INT32_MAX bytes are refused the same
// way, and writes that would grow a file past it fail, so a 32-bit size or
// position never stands for a truncated one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Engine/VELM/SXC/ISXCStream.h"

class CFileStream : public ISXCStream {
public:
    static constexpr int32_t kBufferSize = 1024;

    // readOnly: "rb"; otherwise "r+b", and "w+b" (creating the file) when
    // that fails.
    CFileStream(const wchar_t* path, int readOnly);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    int Clear() override;
    void SeekToBegin() override;
    void Discard() override;
    int32_t GetSize() override;
    bool IsEOF() override;
    int IsFileStream() override { return 1; }
    int ReadByte(uint8_t* byte) override;
    int PeekByte(uint8_t* byte) override;
    int Read(void* buffer, int32_t count, int32_t* countRead) override;
    int WriteByte(uint8_t byte) override;
    int Write(const void* buffer, int32_t count) override;
    void Flush() override;
    int32_t Tell() override;
    int Seek(int32_t offset, int origin) override;
    int SkipByte() override;

    // A write or a flush of the file failed since it was opened.
    bool HasFailed() const { return m_failed; }

private:
    bool Measure();
    // Reads the buffer from file offset start; false when nothing came.
    bool Fill(int64_t start);
    void LeaveWriting();
    void EnterWriting();
    bool BufferUsedUp() const { return m_current >= m_end; }
    // Makes a byte available in the buffer; false at the end of the file.
    bool Available();

    std::string m_narrowPath;
    FILE* m_file = nullptr;
    int32_t m_size = 0;
    int32_t m_filePosition = 0;
    uint8_t m_buffer[kBufferSize];
    int32_t m_current = 0;
    int32_t m_end = 0;
    int32_t m_bufferStart = 0;
    int m_mode = 0; // 0 reading, 1 writing
    int m_readOnly = 0;
    bool m_broken = false; // the file grew past what a 32-bit size holds
    bool m_failed = false;
};
