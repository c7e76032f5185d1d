// The zlib wrapper of the binary XML module: writes compressed sections of
// an output stream (zlib format, default level) and inflates whole zlib
// streams into 1,024-byte blocks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "Engine/VELM/SXC/ISXCStream.h"
#include "Engine/VELM/SXC/SXCByteChain.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

class CSXCZStream {
public:
    CSXCZStream();
    ~CSXCZStream();
    CSXCZStream(const CSXCZStream&) = delete;
    CSXCZStream& operator=(const CSXCZStream&) = delete;

    // Opens the file as the owned output (read-only when forWriting is 0;
    // emptied, or created, when it is 1). False when there is no path or
    // the file cannot be opened.
    bool OpenOutput(const wchar_t* path, int forWriting);
    // Without output nothing (0). Outside a compressed section the bytes go
    // to the output; inside one through deflate. Nonzero on a zlib or output
    // error.
    int Write(const void* bytes, int32_t count);
    int BeginDeflate();
    // Finishes the compressed section; nonzero on a zlib or output error.
    int EndDeflate();
    // Forwarded to the output; -1 inside a compressed section or without
    // output.
    int32_t Tell();
    int Seek(int32_t position);

    // Inflates one zlib stream into the blocks (replacing what they held),
    // producing at most limit bytes (negative: no limit). True only when the
    // stream was intact and ended within the limit; otherwise the blocks
    // hold what was produced before the damage or the limit.
    bool InflateFrom(const uint8_t* bytes, int64_t count, int64_t limit = -1);
    int64_t InflatedSize() const { return m_inflated.GetSize(); }
    // Copies up to count bytes from the read position; the number copied.
    int64_t ReadInflated(void* buffer, int64_t count);

    // Frees the blocks, flushes the output and destroys it. Nonzero when a
    // write or the flush of a file output failed: the output is then kept,
    // for DiscardOutput.
    int Close();
    // Destroys the output and deletes its file.
    void DiscardOutput();

private:
    int WriteOut(const uint8_t* bytes, int32_t count);

    CSXCByteChain m_inflated;
    const uint8_t* m_readBlock = nullptr;
    int32_t m_readLength = 0;
    int32_t m_readOffset = 0;
    z_stream m_zstream{};
    uint8_t m_out[1024];
    bool m_deflating = false;
    std::unique_ptr<CXEKFileStreamWrapper> m_output;
};
