// How the graphics resources reach the data of a stream value: functions,
// PostScript programs and Indexed lookup tables read the stream's dictionary
// and its decoded bytes through this one access, so that the loaders depend
// on nothing but the reader interface of the byte streams.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKByteStream;

class IDPKStreamAccess {
public:
    // out = the stream's dictionary; the null value when stream is no stream.
    virtual void GetDict(CDPKValue& out, const CDPKValue& stream) = 0;
    // A new byte stream over the decoded data, not yet reset; the caller
    // holds its one reference and releases it. Null when stream is no stream
    // or its data cannot be decoded.
    virtual CDPKByteStream* OpenDecoded(const CDPKValue& stream) = 0;

protected:
    ~IDPKStreamAccess() = default;
};

// Through the installed access.
void DPKStreamDict(CDPKValue& out, const CDPKValue& stream);
CDPKByteStream* DPKOpenStreamData(const CDPKValue& stream);

// Decoded stream data in a malloc'd buffer that grows by realloc, for large
// data kept as they are read (font programs): no byte is copied twice.
struct DPKStreamBuffer {
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> data;
    size_t size = 0;
    size_t capacity = 0;
};

// As DPKReadStreamData, into a buffer.
bool DPKReadStreamBuffer(const CDPKValue& stream, int64_t limit, DPKStreamBuffer& out, int64_t sizeHint = 0);

// Reads the decoded data of stream from its start into out, at most limit
// bytes; out grows only as the data arrive, so a limit taken from a file
// costs no more memory than the data hold. False when the stream cannot be
// opened or memory runs out (out keeps what was read); otherwise out may
// hold fewer bytes than limit. sizeHint, when the caller knows about how
// much will come (a font program's Length1), is reserved up front (never
// more than limit, nor more than kMaxSizeHint).
bool DPKReadStreamData(const CDPKValue& stream, int64_t limit, std::vector<uint8_t>& out, int64_t sizeHint = 0);
// The largest room a size hint reserves before data arrive.
constexpr int64_t kDPKMaxStreamSizeHint = 16 * 1024 * 1024;

// Installs the access the loaders use and returns the one before it; null
// restores the engine's own, which reads the document's stream objects
// (CDPKStream::OpenDecoded).
IDPKStreamAccess* DPKSetStreamAccess(IDPKStreamAccess* access);
