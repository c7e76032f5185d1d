// CDPKFileStream: a window on a document file (or the whole file), read
// through the file callbacks into a private buffer. Many windows over one
// file exist at once, so each keeps its own file position and repositions the
// shared file before each refill; every seek and read on the file happens
// under the engine-wide file mutex (DPKFileMutex), one lock per refill, and
// bytes are served from the buffer without it.
//
// Positions are absolute file offsets, 32-bit: files of 2^31 - 1 bytes or
// more are not opened.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/PDF/Object/FileCallbacks.h"
#include "Engine/PDF/Object/RawStream.h"
#include "Engine/PDF/Security/ObjectKey.h"

class CDPKFileStream final : public CDPKRawStream {
public:
    // Buffer sizes: the whole-file window and windows of streams up to
    // kDPKSmallWindowLimit bytes read 1 KiB at a time, longer ones 64 KiB.
    static constexpr int32_t kSmallCapacity = 1024;
    static constexpr int32_t kLargeCapacity = 65536;
    static constexpr int32_t kSmallWindowLimit = 65536;
    // FillSmall reads at most this much, for readers that need only the
    // first bytes of a stream.
    static constexpr int32_t kSmallFill = 256;

    // start >= 0; length >= 0, or -1 for "to the end of the file". Reading
    // begins at the start. A parent, when given, is kept alive (one reference) until this window
    // goes.
    CDPKFileStream(CDPKParser* parser, IDPKCBFileOP* callbacks, int32_t start, int32_t length, int32_t fileSize,
                   const CDPKValue& dict, CDPKByteStream* parent, int32_t capacity);

    // The same as a function: null when an argument is out of range (a
    // negative start or file size, a length below -1, a capacity below 1) or
    // memory runs out.
    static CDPKFileStream* Create(CDPKParser* parser, IDPKCBFileOP* callbacks, int32_t start, int32_t length,
                                  int32_t fileSize, const CDPKValue& dict, CDPKByteStream* parent, int32_t capacity);

    // Follows the parent links to the window without a parent (the
    // whole-file window); null when stream is not a window.
    static CDPKFileStream* GetRootWindow(CDPKByteStream* stream);

    void Reset() override;
    void ResetSmall() override { Reset(); }
    void Restore() override;
    int NextByte() override
    {
        if (m_cursor < m_end || FillBuffer())
            return *m_cursor++;
        return -1;
    }
    int NextByteSmall() override
    {
        if (m_cursor < m_end || FillSmall())
            return *m_cursor++;
        return -1;
    }
    int PeekByte() override
    {
        if (m_cursor < m_end || FillBuffer())
            return *m_cursor;
        return -1;
    }
    void SkipByte() override
    {
        if (m_cursor < m_end)
            ++m_cursor;
    }
    int32_t Tell() override { return int32_t(m_bufferOffset + (m_cursor - m_buffer)); }
    // A negative position counts from the end of the file (at most the whole
    // file back). A position before the window's start makes the next
    // FillBuffer fail.
    void Seek(int32_t position) override;
    // True when no further byte can come: the buffer is used up and the next
    // refill would start at the end of the file or of the window.
    bool AtEnd() override;
    int32_t GetLength() override;
    int Read(void* buffer, int32_t n, int32_t* count) override { return ReadWith(buffer, n, count, false); }
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return ReadWith(buffer, n, count, true); }
    CDPKByteStream* GetBaseStream() override { return this; }
    int GetStreamType() override { return kDPKStreamWindow; }
    bool FillBuffer() override { return Fill(m_capacity, true); }
    bool FillSmall() override { return Fill(kSmallFill, false); }

    // A window with this one's parser, file and file size, the dictionary,
    // this window as its parent, and a 1 KiB buffer for lengths up to 64 KiB (and -1), else
    // 64 KiB; null for a negative start or a length below -1.
    CDPKRawStream* OpenWindow(int32_t start, int32_t length, const CDPKValue& dict) override;
    int32_t GetStart() override { return m_start; }
    // The start moves by delta (kept within 0 and 2^31 - 1), the length
    // stays; the buffer is emptied and reading continues at the new start.
    void MoveStart(int32_t delta) override;

    // The bytes the window can deliver: its length, cut to what the file held
    // when the window was made (a Length past the end of a damaged file, or
    // a file the engine has since appended to, reads no further).
    int32_t GetHeldLength() override;
    // Through the parser (see CDPKParser::SetObjectKey).
    void SetObjectKey(const uint8_t* key, int number, int generation, int keyBits) override;

    // The RC4 state of a stream's object key (null: none): every byte the
    // window reads is decrypted with the keystream byte of its place in the
    // window, so that Reset, Seek and refills in any order give the same
    // plain bytes.
    void SetRc4State(std::unique_ptr<CDPKRc4Cipher> state);
    bool HasRc4State() const { return m_rc4 != nullptr; }

    int32_t GetCapacity() const { return m_capacity; }
    IDPKCBFileOP* GetCallbacks() const { return m_callbacks; }

private:
    ~CDPKFileStream() override;

    bool Fill(int32_t want, bool checkStart);
    // Decrypts count bytes of the buffer read at offset; false when offset
    // lies before the window's start.
    bool Decrypt(int64_t offset, int64_t count);
    int ReadWith(void* buffer, int32_t n, int32_t* count, bool small);
    // The window's end in the file, or -1 when it runs to the end of the file.
    int64_t WindowEnd() const { return m_length >= 0 ? int64_t(m_start) + m_length : -1; }

    IDPKCBFileOP* m_callbacks; // not owned
    int32_t m_start;
    int32_t m_filePosition = 0;
    int32_t m_savedPosition = -1;
    int32_t m_length;
    int32_t m_capacity;
    int32_t m_fileSize;
    uint8_t* m_buffer = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;
    int64_t m_bufferOffset;
    std::unique_ptr<CDPKRc4Cipher> m_rc4;
    // The place in the window the keystream stands at.
    int64_t m_rc4Position = 0;
};
