// A file's content held in memory: the whole of a package part or of an
// outside file, with the type its name gives, and the work folder of a
// package.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/WideString.h"

class CXEKDocContext;
class IEosStream;
struct CXEKPartKey;

// A stream the model made and releases when done with it.
struct XEKStreamRelease {
    void operator()(IEosStream* stream) const;
};
using XEKStreamPtr = std::unique_ptr<IEosStream, XEKStreamRelease>;

struct XEKFileData {
    XEKFileData() = default;
    ~XEKFileData() = default;
    XEKFileData(const XEKFileData&) = delete;
    XEKFileData& operator=(const XEKFileData&) = delete;

    // The extension of the file's name without the dot; longer ones are
    // cut to the room of the field.
    static constexpr int kFileTypeSize = 32;

    wchar_t fileType[kFileTypeSize] = {};
    uint32_t size = 0;
    // new[], owned by whoever owns the record.
    uint8_t* data = nullptr;

    // Frees the data and empties the record.
    void Release();
    // The type from the path's extension (empty without a '.').
    void SetFileTypeFromPath(const CWideString& path);
};

// Creates a new folder named "~VELM" after the time and a counter in the base
// folder (the engine's temporary folder when empty) and gives its path:
// 0, or a location code. An existing folder is never taken.
int MakeTempWorkFolder(const CWideString& baseFolder, CWideString& out);
// Reads a part of the context's source package whole, deciphered with the
// key when it is not empty: 0, 5 without context or path, else the reader's
// code. The record changes only on success (its old data is not freed).
int LoadPartFileData(CXEKDocContext* context, const wchar_t* partPath, const CXEKPartKey& key, XEKFileData* out);
// Reads a file of the file system whole: 0 or a location code; the record
// changes only on success.
int LoadExternalFileData(const wchar_t* path, XEKFileData* out);
