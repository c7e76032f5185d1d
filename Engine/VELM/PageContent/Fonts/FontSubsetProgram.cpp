// A font of an embedded font cluster as a program of its own: a TrueType
// subset holding the glyphs of its pairs, made by the subsetter, which works
// on files.
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFontSubsetProgramFile = EngineResult::LocationFile::kXEKFontSubset;
constexpr int kNoTempFolder = Location(kFontSubsetProgramFile, 100);
constexpr int kNoProgramFile = Location(kFontSubsetProgramFile, 101);
constexpr int kNoSubsetFile = Location(kFontSubsetProgramFile, 102);
constexpr int kProgramCreate = Location(kFontSubsetProgramFile, 106);
constexpr int kProgramWrite = Location(kFontSubsetProgramFile, 107);
constexpr int kProgramClose = Location(kFontSubsetProgramFile, 108);
constexpr int kLoadFailed = Location(kFontSubsetProgramFile, 131);
constexpr int kFontSubsetProgramSubsetFailed = Location(kFontSubsetProgramFile, 137);
constexpr int kSubsetOpen = Location(kFontSubsetProgramFile, 143);
constexpr int kSubsetRead = Location(kFontSubsetProgramFile, 144);

constexpr int kPathCapacity = 1024;

// A temporary file that goes with its holder.
struct TempFile {
    wchar_t path[kPathCapacity] = {};
    // Set only when the file was really created, so the destructor never removes a name that was
    // not obtained.
    bool made = false;
    ~TempFile()
    {
        if (made)
            RemoveFile(path);
    }
};

int OpenFileStream(const wchar_t* path, int mode, IEosStream** out)
{
    EosFileStreamParam param{path, 1};
    return CreateStream(out, kEosStreamFile, &param, mode);
}

} // namespace

// Writes the font's program to one temporary file, has the subsetter make a second from it, and
// reads that back into memory. On success the caller owns out->data, a buffer to be freed with
// delete[]; on failure out is left untouched.
int CXEKFont::MakeSubsetProgram(const XEKCodeMapView* view, XEKFontProgram* out)
{
    if (view == nullptr || out == nullptr || view->program == nullptr || view->programSize == 0)
        return EngineResult::kInvalidArgument;
    wchar_t folder[kPathCapacity];
    if (GetTempDirectory(kPathCapacity, folder) < 1)
        return kNoTempFolder;
    // Both holders outlive the subsetter's inner scope below, so each return removes whichever
    // files were made, after the subsetter is gone.
    TempFile program, subset;
    program.made = CreateTempFile(kPathCapacity, program.path, folder, L"~FONT") > 0;
    if (!program.made)
        return kNoProgramFile;
    subset.made = CreateTempFile(kPathCapacity, subset.path, folder, L"~FONT") > 0;
    if (!subset.made)
        return kNoSubsetFile;

    IEosStream* stream = nullptr;
    if (OpenFileStream(program.path, kEosOpenWrite, &stream) != EngineResult::kOk)
        return kProgramCreate;
    int result = Propagate(stream->Write(view->program, int64_t(view->programSize)), kProgramWrite);
    // Closed and released before either result is tested, so the file is no longer held open when
    // the subsetter loads it or the holder removes it. A write error is reported ahead of a close
    // error.
    const int closed = stream->Close();
    ReleaseStream(&stream);
    if (result != EngineResult::kOk)
        return result;
    if (closed != EngineResult::kOk)
        return kProgramClose;

    // Parallel arrays: the pair (65, 3) puts 65 in codes and 3 in glyphs at the same index, which
    // is how AddGlyphs receives them.
    std::vector<int> codes, glyphs;
    try {
        codes.reserve(view->pairs.size());
        glyphs.reserve(view->pairs.size());
        for (const EFCPair& pair : view->pairs) {
            codes.push_back(int(pair.first));
            glyphs.push_back(int(pair.second));
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    {
        // The enclosing block destroys the subsetter before its output file is opened for reading.
        auto subsetter = std::unique_ptr<CTrueTypeSubsetter>(new (std::nothrow) CTrueTypeSubsetter());
        if (!subsetter)
            return EngineResult::kOutOfMemory;
        if (subsetter->LoadFont(program.path) != 0)
            return kLoadFailed;
        subsetter->SetOutputPath(subset.path);
        subsetter->AddGlyphs(codes.data(), glyphs.data(), int(codes.size()));
        if (subsetter->WriteSubset() != 0)
            return kFontSubsetProgramSubsetFailed;
    }

    if (OpenFileStream(subset.path, kEosOpenRead, &stream) != EngineResult::kOk)
        return kSubsetOpen;
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    result = Propagate(LoadStream(stream, &bytes, &length), kSubsetRead);
    ReleaseStream(&stream);
    // An empty subset counts as a failed read, and a length above INT32_MAX is refused because
    // out->size holds 32 bits: 2147483648 would no longer fit.
    if (result == EngineResult::kOk && (length <= 0 || length > INT32_MAX))
        result = kSubsetRead;
    if (result != EngineResult::kOk) {
        // The buffer may already be filled when the length is refused, so it is freed here; for a
        // null pointer this does nothing.
        delete[] bytes;
        return result;
    }
    out->data = bytes;
    out->size = int32_t(length);
    // Clears the whole field first, so no longer type name from an earlier use remains behind the
    // terminator.
    std::wmemset(out->fileType, 0, XEKFontProgram::kTypeCapacity);
    std::wcscpy(out->fileType, L"ttf");
    return EngineResult::kOk;
}
