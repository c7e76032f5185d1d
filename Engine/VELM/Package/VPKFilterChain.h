// The filters of package parts: the filter list that operations pass around,
// the request of a reader, the record of a stream the package hands out, and
// the stacking of decorator streams over a base stream.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class IEosStream;
class IVPKFilterHost;

// The key of an enciphered part (filter code 128).
struct VPKPartKey {
    const unsigned char* keyBytes;
    int keyLength;
    const wchar_t* method; // "AES-128-CTR"
};

// What a reader asks of a part. code 255: undo every filter; 0: the stored
// bytes; another code X: leave the part's first filter undone when it is X
// for every piece, else everything is undone and code becomes 255.
struct VPKPartRequest {
    uint8_t code;
    const VPKPartKey* key;
};

// One element of a filter list: a code (1 SXC, 2 deflate, 128 part cipher,
// 255 end of the list) and, for 128, the VPKPartKey.
struct VPKFilterSpec {
    int code;
    const void* parameter;
};

// A stream the package made for a part (read cache, decoded pieces, encoded
// data). stream is the outermost decorator; backing the stream under all
// decorators that holds the bytes (the same as stream when nothing decorates
// it). The record owns stream, and through it backing.
struct VPKStreamRecord {
    VPKStreamRecord() = default;
    VPKStreamRecord(const VPKStreamRecord&) = delete;
    VPKStreamRecord& operator=(const VPKStreamRecord&) = delete;
    ~VPKStreamRecord();

    // Discards the stream (deleting a private temporary file behind it), or,
    // without a stream, deletes the temporary file the record names; frees
    // the copied bytes.
    void Drop();
    // The record's stream is its own backing: it has a size and can seek.
    bool IsOwnBacking() const { return stream != nullptr && stream == backing; }

    IEosStream* stream = nullptr;
    IEosStream* backing = nullptr;
    std::vector<unsigned char> bytes; // stored bytes copied out of the package for the stream to read
    CWideString tempPath;
    uint8_t code = 255;
    std::vector<unsigned char> keyBytes;
    int sectionLimit = 0;
    bool direct = false;  // reads the package stream itself
    bool invalid = false; // reopening it failed
};

// Stacks decorators for the filter list (from its last element to its first;
// codes other than 1, 2 and 128 are skipped) over a base: the record's own
// stream when it has one, else a growable memory stream (inMemory) or a new
// temporary stream of the host. The result replaces the record's content.
// A failure discards what was built.
int BuildFilterChain(IVPKFilterHost* host, VPKStreamRecord* record, const VPKFilterSpec* list, int count,
                     bool inMemory);
