/*
 * Reads a package part or a file on disk whole into an XEKFileData, and makes uniquely named work
 * folders. Both loaders follow the same path: read into a new[] buffer, refuse a length that does
 * not fit the 32-bit size field, then hand the buffer to the record and take its type from the
 * path's extension. The record is written only after the checks have passed, so a failed load
 * leaves it as it was.
 */
#include "Engine/VELM/PageContent/Resources/FileData.h"

#include <limits>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFileDataFile = EngineResult::LocationFile::kXEKSharedFunctions;
constexpr int kNoTempDirectory = Location(kFileDataFile, 10);
constexpr int kNoNameInTemp = Location(kFileDataFile, 11);
constexpr int kNoNameInBase = Location(kFileDataFile, 12);
constexpr int kFolderNotMade = Location(kFileDataFile, 13);
constexpr int kPartNotRead = Location(kFileDataFile, 20);
constexpr int kPartTooLarge = Location(kFileDataFile, 21);
constexpr int kNoPath = Location(kFileDataFile, 30);
constexpr int kFileNotOpened = Location(kFileDataFile, 31);
constexpr int kFileNotRead = Location(kFileDataFile, 32);
constexpr int kFileTooLarge = Location(kFileDataFile, 33);

constexpr int kPathBuffer = 260;
// A name another maker took between naming and creating is passed over for
// the next counter value this many times.
constexpr int kFolderAttempts = 64;

} // namespace

void XEKStreamRelease::operator()(IEosStream* stream) const { ReleaseStream(&stream); }

// Leaves the record empty, so a second call does no harm and the record can be filled again.
void XEKFileData::Release()
{
    delete[] data;
    data = nullptr;
    size = 0;
    fileType[0] = 0;
}

void XEKFileData::SetFileTypeFromPath(const CWideString& path)
{
    CWideString extension;
    GetFileExtension(path, extension);
    // A longer extension is cut to kFileTypeSize - 1 characters, which keeps room for the closing
    // zero.
    const int length = extension.GetLength() < kFileTypeSize - 1 ? extension.GetLength() : kFileTypeSize - 1;
    for (int i = 0; i < length; ++i)
        fileType[i] = extension.GetString()[i];
    fileType[length] = 0;
}

int MakeTempWorkFolder(const CWideString& baseFolder, CWideString& out)
{
    wchar_t base[kPathBuffer] = {};
    const wchar_t* folder = baseFolder.GetString();
    const bool temporary = baseFolder.IsEmpty();
    if (temporary) {
        if (GetTempDirectory(kPathBuffer, base) < 1)
            return kNoTempDirectory;
        folder = base;
    }
    wchar_t path[kPathBuffer] = {};
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        // This gives only a name; the folder is claimed by MakeDirectory below, so another process
        // can take the name in between.
        if (MakeTempFileName(kPathBuffer, path, folder, L"~VELM") < 1)
            return temporary ? kNoNameInTemp : kNoNameInBase;
        if (MakeDirectory(path)) {
            out = path;
            return EngineResult::kOk;
        }
        // If nothing exists at the path, the name was not taken and creation failed for another
        // reason, such as a folder that cannot be written to. Another name would not help, so the
        // loop ends early.
        if (!FileExists(path))
            break;
    }
    return kFolderNotMade;
}

int LoadPartFileData(CXEKDocContext* context, const wchar_t* partPath, const CXEKPartKey& key, XEKFileData* out)
{
    if (context == nullptr || partPath == nullptr || *partPath == 0 || out == nullptr)
        return EngineResult::kInvalidArgument;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    const int result = context->ReadPartData(partPath, key, &buffer, &size, 0);
    if (result != EngineResult::kOk)
        return Propagate(result, kPartNotRead);
    // The size field holds 32 bits: 4294967295 bytes still fit, while 4294967296 would be cast to
    // 0.
    if (size > std::numeric_limits<uint32_t>::max()) {
        delete[] buffer;
        return kPartTooLarge;
    }
    // The record takes over the buffer without freeing an earlier one, so a record that was used
    // before needs Release first.
    out->data = buffer;
    out->size = static_cast<uint32_t>(size);
    out->SetFileTypeFromPath(CWideString(partPath));
    return EngineResult::kOk;
}

int LoadExternalFileData(const wchar_t* path, XEKFileData* out)
{
    if (path == nullptr || *path == 0 || out == nullptr)
        return kNoPath;
    const EosFileStreamParam param{path, 0};
    IEosStream* opened = nullptr;
    int result = CreateStream(&opened, 1, &param, kEosOpenRead);
    if (result != EngineResult::kOk)
        return Propagate(result, kFileNotOpened);
    // From here the wrapper releases the stream on each return. Closing it before the result is
    // checked is fine, as the bytes are already in the buffer.
    XEKStreamPtr stream(opened);
    unsigned char* buffer = nullptr;
    int64_t length = 0;
    result = LoadStream(stream.get(), &buffer, &length);
    stream->Close();
    if (result != EngineResult::kOk)
        return Propagate(result, kFileNotRead);
    if (length < 0 || length > std::numeric_limits<uint32_t>::max()) {
        delete[] buffer;
        return kFileTooLarge;
    }
    out->data = buffer;
    out->size = static_cast<uint32_t>(length);
    out->SetFileTypeFromPath(CWideString(path));
    return EngineResult::kOk;
}
