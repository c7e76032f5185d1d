/*
 * Builds the stack of streams through which a part's data is coded, and releases it again. The
 * bottom is the record's existing stream, a memory stream or a temporary one from the host, and
 * each stored filter code wraps one decorator around what is there. The record receives the
 * finished chain only on success. Discarding the outermost stream releases everything beneath it,
 * so backing is a borrowed pointer.
 */
#include "Engine/VELM/Package/VPKFilterChain.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/IVPKFilterHost.h"
#include "Engine/VELM/Package/VPKFormat.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "Engine/VELM/SXC/SXCStream.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

constexpr int kVPKFilterChainFile = EngineResult::LocationFile::kVPKFilterChain;
constexpr int kCipherWithoutKey = Location(kVPKFilterChainFile, 10);
constexpr int kSXCWithoutWorkFolder = Location(kVPKFilterChainFile, 11);
constexpr int kDecoratorFailed = Location(kVPKFilterChainFile, 12);

} // namespace

VPKStreamRecord::~VPKStreamRecord() { Drop(); }

void VPKStreamRecord::Drop()
{
    if (stream != nullptr) {
        stream->Discard();
        stream = nullptr;
    } else if (!tempPath.IsEmpty()) {
        // With a stream, discarding it also disposes of its temporary file. The path is used only
        // when no stream is left to do so.
        RemoveFile(tempPath.GetString());
    }
    backing = nullptr;
    tempPath.Clear();
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<unsigned char>().swap(bytes);
}

int BuildFilterChain(IVPKFilterHost* host, VPKStreamRecord* record, const VPKFilterSpec* list, int count, bool inMemory)
{
    if (host == nullptr || record == nullptr || (count > 0 && list == nullptr))
        return kInvalidArgument;
    IEosStream* current = record->stream;
    CWideString tempPath = record->tempPath;
    // From here the local pointer holds the chain, so a failure cannot leave the record pointing
    // at a discarded stream.
    record->stream = nullptr;
    record->backing = nullptr;
    if (current != nullptr) {
        current->Close();
    } else if (inMemory) {
        if (CreateStream(&current, kEosStreamDynamicMemory, nullptr, kEosOpenNone) != kOk)
            return VPKResult::kNoTempStream;
    } else if (host->MakeTempStream(&current, &tempPath) != kOk) {
        return VPKResult::kNoTempStream;
    }
    IEosStream* const base = current;

    // A failure discards what was built, with a temporary file under it.
    auto fail = [&](int result) {
        current->Discard();
        record->tempPath.Clear();
        return result;
    };
    // The list is walked backwards so that its first filter ends up outermost. For deflate
    // followed by a cipher, the cipher wraps the base and deflate wraps the cipher, so written
    // data is deflated first and enciphered second.
    for (int i = count - 1; i >= 0; --i) {
        const int code = list[i].code;
        if (!IsStoredCode(code))
            continue;
        IEosStream* decorated = nullptr;
        int result = kOk;
        if (code == kCodeSXC) {
            const CWideString& workFolder = host->GetWorkFolder();
            if (workFolder.IsEmpty())
                return fail(kSXCWithoutWorkFolder);
            const CWideString schema = host->GetSXCSchema();
            if (schema.IsEmpty())
                return fail(VPKResult::kNoSchemaFile);
            RegisterSXCStreamType();
            // The parameter points into both strings, which therefore have to live until
            // CreateStream returns.
            EosSXCStreamParam param{current, schema.GetString(), workFolder.GetString()};
            result = CreateStream(&decorated, kEosStreamSXC, &param, kEosOpenNone);
        } else if (code == kCodeDeflate) {
            EosDeflateStreamParam param{current, 0};
            result = CreateStream(&decorated, kEosStreamDeflate, &param, kEosOpenNone);
            if (result == kOk)
                host->ShareBuffers(decorated);
        } else {
            // Any stored code other than the two above is handled as a cipher, and its parameter
            // must point to a VPKPartKey.
            const auto* key = static_cast<const VPKPartKey*>(list[i].parameter);
            if (key == nullptr)
                return fail(kCipherWithoutKey);
            EosODMStreamParam param{current, key->keyBytes, key->keyLength, key->method,
                                    static_cast<unsigned char>(host->GetFormatVersion() >= 258 ? 1 : 0)};
            result = CreateStream(&decorated, kEosStreamODM, &param, kEosOpenNone);
        }
        if (result != kOk) {
            // The factory released the inner chain with the failed decorator;
            // only a temporary file it leaves behind is left to delete.
            if (!tempPath.IsEmpty())
                RemoveFile(tempPath.GetString());
            // The fail helper cannot be used here, because it would discard current a second time.
            record->tempPath.Clear();
            return Propagate(result, kDecoratorFailed);
        }
        current = decorated;
    }
    record->stream = current;
    record->backing = base;
    record->tempPath = tempPath;
    // A reused record must not carry the code, key or flags of its earlier use into the new chain.
    record->code = kCodeEndOfList;
    record->keyBytes.clear();
    record->direct = false;
    record->invalid = false;
    return kOk;
}
