// One closed stream of each engine stream kind, each showing the same
// content when opened with mode 1: the table that the stream contract and
// the adapters over engine streams run through.
#pragma once

#include <memory>

#include "support/bytes/StreamFixtures.h"
#include "support/common/ScratchFolder.h"

// What a stream needs to outlive it: a caller's buffer, a folder of files.
struct StreamKeep {
    Bytes buffer;
    std::unique_ptr<ScratchFolder> folder;
};

struct StreamKind {
    const char* name;
    int type;
    bool randomAccess;
    // GetSize answers before the end has been read (decoders cannot).
    bool sizeKnownBeforeEnd;
    // Takes writes (opened with mode 2).
    bool writable;
    // Opens with mode 4 (read and write); decorators and windows refuse it.
    bool readWrite;
    // A closed stream that shows content when opened with mode 1. Storage
    // that must outlive the stream goes into *keep.
    IEosStream* (*make)(StreamKeep* keep, const Bytes& content);
};

// File, memory, growable memory, window, deflate and raw deflate, in that
// order.
extern const StreamKind kStreamKinds[6];
