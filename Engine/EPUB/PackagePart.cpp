#include "Engine/EPUB/PackagePart.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EPKResult.h"

int CEPKPackagePart::PopState()
{
    if (m_states.empty()) {
        Stop();
        return -1;
    }
    const int ended = m_states.back();
    m_states.pop_back();
    return ended;
}

int ReadPackagePart(CZipArchive* archive, const wchar_t* path, CEPKXmlPart* reader, bool optional)
{
    if (archive == nullptr || path == nullptr || *path == 0 || reader == nullptr)
        return EPKResult::kPartArguments;
    if (optional && !archive->HasEntry(path))
        return EngineResult::kOk;
    IEosStream* stream = nullptr;
    if (archive->ReadEntry(path, &stream, 0) != EngineResult::kOk || stream == nullptr)
        return EPKResult::kPartRead;
    const int parsed = reader->Parse(stream);
    // The stream stays the archive's; the reader has closed it.
    stream->Close();
    archive->DiscardExtracted(path);
    return parsed == EngineResult::kOk ? EngineResult::kOk : EPKResult::kPartParse;
}

bool ReadWholeEntry(CZipArchive* archive, const wchar_t* path, std::unique_ptr<unsigned char[]>& bytes, int64_t& length)
{
    bytes.reset();
    length = 0;
    if (archive == nullptr || path == nullptr || *path == 0)
        return false;
    IEosStream* stream = nullptr;
    if (archive->ReadEntry(path, &stream, 0) != EngineResult::kOk || stream == nullptr)
        return false;
    unsigned char* read = nullptr;
    int result = stream->Open(kEosOpenRead);
    if (result == EngineResult::kOk)
        result = LoadStream(stream, &read, &length);
    stream->Close();
    bytes.reset(read);
    return result == EngineResult::kOk && bytes != nullptr;
}
