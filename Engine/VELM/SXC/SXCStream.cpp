/*
 * Connects the block interface of the stream decorator to a codec that converts whole files.
 * Reading copies the inner stream into a temporary file, has it decoded into a second one and
 * loads that into memory as a single block. Writing goes the other way: the kept blocks are put
 * into a file, encoded, and copied over the inner stream's content. Both directions close each
 * temporary stream before the codec opens the file by its path, and a TempPair on the stack
 * removes the files on return.
 */
#include "Engine/VELM/SXC/SXCStream.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/SXCCodec.h"

using namespace EngineResult;

namespace {

// Each code marks one place of failure in this file and is passed to Propagate together with the
// result that came from below. Making the pair and opening or closing its source are shared by
// reading and writing.
constexpr int kSXCStreamFile = EngineResult::LocationFile::kSXCStream;
constexpr int kSXCStreamSourceOpenFailed = Location(kSXCStreamFile, 10);
constexpr int kSourceCopyFailed = Location(kSXCStreamFile, 11);
constexpr int kSourceCloseFailed = Location(kSXCStreamFile, 12);
constexpr int kDecodedOpenFailed = Location(kSXCStreamFile, 13);
constexpr int kDecodedLoadFailed = Location(kSXCStreamFile, 14);
constexpr int kNoTempFiles = Location(kSXCStreamFile, 15);
constexpr int kKeptBlocksInconsistent = Location(kSXCStreamFile, 20);
constexpr int kSourceWriteFailed = Location(kSXCStreamFile, 21);
constexpr int kSXCStreamEncodedOpenFailed = Location(kSXCStreamFile, 22);
constexpr int kInnerClearFailed = Location(kSXCStreamFile, 23);
constexpr int kInnerCopyFailed = Location(kSXCStreamFile, 24);
constexpr int kInnerFlushFailed = Location(kSXCStreamFile, 25);

constexpr int kTempAttempts = 16;

// The two temporary files of one decoding or encoding, made exclusively
// (no file or link may stand there) and removed when the pair ends.
class TempPair {
public:
    // An empty name means the pair owns no such file, so only files that Make created are removed.
    ~TempPair()
    {
        if (!m_source.IsEmpty())
            RemoveFile(m_source.GetString());
        if (!m_target.IsEmpty())
            RemoveFile(m_target.GetString());
    }

    // Tries up to 16 random 64-bit numbers. Only a name that is already taken leads to another
    // try; any other error, such as a missing folder, would come back the same and ends the search
    // at once.
    bool Make(const CWideString& folder)
    {
        std::random_device random;
        CWideString base = folder;
        if (base.IsEmpty() || base[base.GetLength() - 1] != L'/')
            base.AppendChar(L'/');
        for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
            const uint64_t number = (static_cast<uint64_t>(random()) << 32) ^ random();
            CWideString name = base + L"~~SXC";
            name.Append(CWideString(std::to_wstring(number).c_str()));
            const CWideString source = name + L"src";
            const CWideString target = name + L"des";
            const int made = Create(source);
            if (made == EEXIST)
                continue;
            if (made != 0)
                return false;
            // Recorded straight after creation, so the destructor removes the source on any later
            // exit.
            m_source = source;
            const int madeTarget = Create(target);
            if (madeTarget == 0) {
                m_target = target;
                return true;
            }
            // The pair shares one number, so a taken target gives up the source too. The name must
            // be cleared after the removal, or the destructor would later delete whatever then
            // stands at that path.
            RemoveFile(m_source.GetString());
            m_source.Clear();
            if (madeTarget != EEXIST)
                return false;
        }
        return false;
    }

    const wchar_t* Source() const { return m_source.GetString(); }
    const wchar_t* Target() const { return m_target.GetString(); }

private:
    static int Create(const CWideString& path) { return CreateNewFile(path.GetString()); }

    CWideString m_source;
    CWideString m_target;
};

// A file stream of the engine on one of the pair's files, opened in mode.
int OpenFile(const wchar_t* path, int mode, IEosStream** out)
{
    EosFileStreamParam param{path, 0};
    return CreateStream(out, kEosStreamFile, &param, mode);
}

// Makes the pair and opens its "src" file emptied for writing.
int OpenSource(TempPair& files, const CWideString& folder, IEosStream** source)
{
    if (!files.Make(folder))
        return kNoTempFiles;
    const int result = OpenFile(files.Source(), kEosOpenTruncRW, source);
    return result == kOk ? kOk : Propagate(result, kSXCStreamSourceOpenFailed);
}

IEosStream* Build(const void* record, IEosStream** inner)
{
    const auto* p = static_cast<const EosSXCStreamParam*>(record);
    return new CEosSXCStream(inner, p->schemaPath, p->tempFolder);
}

} // namespace

void RegisterSXCStreamType() { RegisterSXCStreamBuilder(&Build); }

// All throws in this body come before the codec is created. That matters because the destructor
// does not run for an object whose constructor throws, so a codec made earlier would be left
// behind.
CEosSXCStream::CEosSXCStream(IEosStream** inner, const wchar_t* schemaPath, const wchar_t* tempFolder)
    : CEosStreamDecorator(inner)
{
    if (schemaPath == nullptr || tempFolder == nullptr)
        throw std::invalid_argument("CEosSXCStream -- Cannot Decorate Stream - Arguments Error!");
    m_schemaPath = schemaPath;
    m_tempFolder = tempFolder;
    if (m_tempFolder.IsEmpty()) {
        wchar_t folder[260];
        if (GetTempDirectory(260, folder) > 0)
            m_tempFolder = folder;
    }
    if (m_schemaPath.IsEmpty() || m_tempFolder.IsEmpty())
        throw std::invalid_argument("CEosSXCStream -- Cannot Decorate Stream - Argument path is empty!");
    // The codec functions take the address of a codec pointer, so the holder is a separately
    // allocated pointer. The unique_ptr frees only that pointer; the codec behind it is ended by
    // DestroySXCCodec.
    m_codec.reset(new (std::nothrow) CSXCCodec*(nullptr));
    if (!m_codec)
        throw std::invalid_argument("CEosSXCStream -- Cannot Decorate Stream - Init filter error!");
    CreateSXCCodec(m_codec.get(), m_schemaPath.GetString());
}

CEosSXCStream::~CEosSXCStream()
{
    // Closing has to come first, while the codec and this class's overrides still exist; from the
    // base destructor, a virtual call would no longer reach EncodeBlock here.
    Close();
    if (m_codec)
        DestroySXCCodec(m_codec.get());
}

int CEosSXCStream::GetType() { return kEosStreamSXC; }

// The copy is built from the two paths, so it creates its own codec and shares no decoded text
// with this stream.
IEosStream* CEosSXCStream::Clone()
{
    if (m_inner == nullptr)
        return nullptr;
    return CloneOverInner(m_inner, [&](IEosStream** copy) {
        return new CEosSXCStream(copy, m_schemaPath.GetString(), m_tempFolder.GetString());
    });
}

void CEosSXCStream::ResetCodec()
{
    // As long as the decoded text is held, DecodeBlock serves it again instead of reading the
    // inner stream, so it must go before a fresh decoding is possible.
    m_decoded.reset();
    m_decodedLength = 0;
    CEosStreamDecorator::ResetCodec();
}

// Fills the block pointers with the whole XML text on the first call. Later calls decode nothing:
// they either offer the held text again or leave the reader at its end.
int CEosSXCStream::DecodeBlock()
{
    if (m_inputExhausted || m_decoded) {
        // Null block pointers with the text still held mean that the block was let go but not the
        // text, so the same memory is shown once more.
        if (m_blockStart == nullptr && m_decoded) {
            m_blockStart = m_current = m_decoded.get();
            m_validEnd = m_capacityEnd = m_decoded.get() + m_decodedLength;
        }
        m_inputExhausted = true;
        return kOk;
    }
    m_blockStart = m_current = m_validEnd = m_capacityEnd = nullptr;
    m_position = 0;
    m_total = 0;
    // Whatever happens, the part is decoded once: a failure leaves the
    // reader at its end with the failure to report.
    m_inputExhausted = true;
    m_singleBlock = true;

    TempPair files;
    IEosStream* source = nullptr;
    int result = OpenSource(files, m_tempFolder, &source);
    if (result != kOk)
        return result;
    result = CopyStream(source, m_inner, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
    // The size has to be asked for while the stream is still open.
    const int64_t size = result == kOk ? source->GetSize() : -1;
    const int closed = source->Close();
    ReleaseStream(&source);
    if (result != kOk)
        return Propagate(result, kSourceCopyFailed);
    if (closed != kOk)
        return Propagate(closed, kSourceCloseFailed);
    // An empty inner stream is not an error: it reads as an empty text, and the codec is not
    // called.
    if (size <= 0)
        return kOk;
    // The codec's sizes are 32-bit: a larger part is refused, not cut.
    if (size > INT32_MAX || DecodeSXCFile(m_codec.get(), files.Source(), files.Target()) == 0)
        return kStreamDecodeFailed;

    IEosStream* decoded = nullptr;
    result = OpenFile(files.Target(), kEosOpenRead, &decoded);
    if (result != kOk)
        return result == kOutOfMemory ? kOutOfMemory : Propagate(result, kDecodedOpenFailed);
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    result = LoadStream(decoded, &bytes, &length);
    decoded->Close();
    ReleaseStream(&decoded);
    // Takes ownership before the result is checked, so a buffer from a failed load is freed too.
    std::unique_ptr<unsigned char[]> owned(bytes);
    if (result != kOk)
        return Propagate(result, kDecodedLoadFailed);
    // The input was not empty here, so an empty result counts as a failed decoding.
    if (!owned || length <= 0)
        return kStreamDecodeFailed;
    m_decoded = std::move(owned);
    m_decodedLength = length;
    m_blockStart = m_current = m_decoded.get();
    m_validEnd = m_capacityEnd = m_decoded.get() + length;
    m_total = length;
    return kOk;
}

// The flag is not used, since every call encodes the complete text. Each early return with an
// error leaves m_pending set, so the next flush tries again.
int CEosSXCStream::EncodeBlock(bool)
{
    if (!m_pending)
        return kOk;
    // Without text there is no document to encode, so the inner stream is simply emptied.
    if (m_total <= 0 || m_keptBlocks.empty()) {
        int result = m_inner->Clear();
        if (result != kOk)
            return Propagate(result, kInnerClearFailed);
        result = m_inner->Flush();
        if (result != kOk)
            return Propagate(result, kInnerFlushFailed);
        m_pending = false;
        return kOk;
    }
    if (m_total > INT32_MAX)
        return kStreamEncodeFailed;
    // All blocks but the last must be full. A total of 2 * kBlockSize + 1 needs (2 * kBlockSize) /
    // kBlockSize + 1 = 3 blocks, while exactly 2 * kBlockSize needs 2.
    const int64_t count = static_cast<int64_t>(m_keptBlocks.size());
    if (count != (m_total - 1) / kBlockSize + 1)
        return kKeptBlocksInconsistent;

    TempPair files;
    IEosStream* source = nullptr;
    int result = OpenSource(files, m_tempFolder, &source);
    if (result != kOk)
        return result;
    for (int64_t i = 0; i < count && result == kOk; ++i) {
        // For the 3-block case the last length is 1; for an exact multiple it is a full
        // kBlockSize, never 0.
        const int64_t length = i + 1 < count ? kBlockSize : m_total - kBlockSize * (count - 1);
        result = source->Write(m_keptBlocks[static_cast<size_t>(i)].get(), length);
    }
    const int closed = source->Close();
    ReleaseStream(&source);
    if (result != kOk)
        return Propagate(result, kSourceWriteFailed);
    if (closed != kOk)
        return Propagate(closed, kSourceCloseFailed);
    if (EncodeSXCFile(m_codec.get(), files.Source(), files.Target()) == 0)
        return kStreamEncodeFailed;

    // The result is opened before the inner stream is cleared, so a failed encoding or opening
    // leaves the old content in place.
    IEosStream* encoded = nullptr;
    result = OpenFile(files.Target(), kEosOpenRead, &encoded);
    if (result != kOk)
        return result == kOutOfMemory ? kOutOfMemory : Propagate(result, kSXCStreamEncodedOpenFailed);
    result = m_inner->Clear();
    if (result == kOk) {
        result = CopyStream(m_inner, encoded, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
        result = Propagate(result, kInnerCopyFailed);
    } else {
        result = Propagate(result, kInnerClearFailed);
    }
    encoded->Close();
    ReleaseStream(&encoded);
    if (result != kOk)
        return result;
    // The written bytes stay: a later flush encodes them again together
    // with what is written after this one.
    m_pending = false;
    return kOk;
}
