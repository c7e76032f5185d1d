// The stream factory and the parameter records it builds streams from. The
// records are plain structures filled by the caller; their field order and
// widths are fixed.
#pragma once

#include <cstdint>

#include "Engine/Base/Stream/IEosStream.h"

// Type 1: buffered file stream.
struct EosFileStreamParam {
    const wchar_t* path;  // non-empty
    unsigned char noLock; // nonzero: open without the whole-file lock
};

// Type 2: stream over a caller-owned buffer.
struct EosMemoryStreamParam {
    void* buffer;
    int64_t capacity;   // bytes available in the buffer
    int64_t dataLength; // valid bytes already in it, 0 to capacity
};

// Type 3 takes no record.

// Type 4: SXC decorator.
struct EosSXCStreamParam {
    IEosStream* inner;
    const wchar_t* schemaPath; // not null, not empty
    const wchar_t* tempFolder; // not null; empty: the engine's temporary folder
};

// Type 5: deflate decorator.
struct EosDeflateStreamParam {
    IEosStream* inner;
    unsigned char raw; // nonzero: raw deflate data without zlib header and trailer
};

// Type 6: AES-128-CTR part cipher decorator.
struct EosODMStreamParam {
    IEosStream* inner;
    const unsigned char* key;
    int keyLength;            // bytes
    const wchar_t* method;    // name of the cipher method
    unsigned char ivInStream; // nonzero: the 16-byte IV starts the inner stream
};

// Type 7: read-only window.
struct EosSubStreamParam {
    IEosStream* inner;
    int64_t offset;
    int64_t length;
};

// Type 4 is built by the VELM package layer, which this library does not
// link; the package registers the builder before its first SXC filter chain.
// The builder takes the record's inner stream through *inner as the other
// kinds over an inner stream do, and may throw. Registering again replaces
// the builder; null removes it (type 4 then builds nothing).
using EosStreamBuilder = IEosStream* (*)(const void* record, IEosStream** inner);
void RegisterSXCStreamBuilder(EosStreamBuilder builder);

// Creates a stream of the type from its record and, for a nonzero mode,
// opens it. For types 4 to 7 the record's inner stream belongs to the new
// stream from the moment construction begins: it is released with it, or at
// once when construction or opening fails. Only result 5 (no record, bad
// type) leaves it with the caller. *out is set only on success.
int CreateStream(IEosStream** out, int type, const void* record, int mode);
