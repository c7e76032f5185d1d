/*
 * Serves the pictures of an image file cluster from one part held in memory, and carries that part
 * along when the cluster moves to another package. The end hook turns baseLoc into the full path
 * by which the part is later read, copied and written. Load fills m_data and opens the block file
 * on those bytes; GetBlock and GetData call it on first use. The companion writes the path
 * relative again and, on a change of context, copies the part before the new context is taken
 * over.
 */
#include "Engine/VELM/PageContent/Resources/FileCluster.h"

#include <cstring>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/IFCBlockFile.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kEmptyFileName = 1050;

} // namespace

int CXEKFileCluster::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    if (baseLoc.IsEmpty())
        XEKReportModelError(this, kEmptyFileName, nullptr, id, kXEKDiagError);
    return RegisterId(collection);
}

// The constructor and destructor are defined here because the header only declares CIFCBlockFile,
// and destroying the unique_ptr member needs the complete type.
CXEKImageFileCluster::CXEKImageFileCluster() = default;

CXEKImageFileCluster::~CXEKImageFileCluster() = default;

void CXEKImageFileCluster::CollectFilePaths(std::vector<CWideString>& paths) const
{
    if (!baseLoc.IsEmpty())
        paths.push_back(baseLoc);
}

int CXEKImageFileCluster::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // The resource part supplies the folder that baseLoc is relative to, so without one the path
    // cannot be completed.
    CXEKResourcePart* part = collection->GetResourcePart();
    if (part == nullptr)
        return kNoResourcePart;
    if (baseLoc.IsEmpty())
        XEKReportModelError(this, kInvalidFileName, nullptr, id, kXEKDiagError);
    else
        CombinePath(baseLoc, part->GetPartFolder());
    // An eager read that fails returns before RegisterId, so the cluster's ID stays unregistered.
    // With lazy loading the same failure shows up only when a block or the data is asked for.
    if (GetContext() != nullptr && GetContext()->GetLoadImmediately()) {
        const int loaded = Load();
        if (loaded != EngineResult::kOk)
            return Propagate(loaded, kEagerLoadFailed);
    }
    return Propagate(RegisterId(collection), kRegisterFailed);
}

int CXEKImageFileCluster::Load()
{
    // m_loaded means that a read was attempted, not that it succeeded: a second call returns kOk
    // even after a failed first one. Whether there is content has to be judged by m_blockFile and
    // m_data.
    if (m_loaded)
        return EngineResult::kOk;
    // The block file goes first because it was opened on the bytes in m_data.
    m_blockFile.reset();
    m_data.reset();
    m_dataSize = 0;
    // Returns with m_loaded still false, so a cluster given its path later can still be read.
    if (baseLoc.IsEmpty())
        return kNoPath;
    // One attempt only: a part that cannot be read is reported once, not at
    // every block asked of it.
    m_loaded = true;
    CXEKDocContext* context = GetContext();
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    const bool read =
        context != nullptr &&
        context->ReadPartData(baseLoc.GetString(), context->GetPartKey(partSegment, baseLoc.GetString(), partSegment),
                              &bytes, &size, 1) == EngineResult::kOk;
    if (!read) {
        // The buffer may have been set before the read failed; deleting a null pointer does
        // nothing.
        delete[] bytes;
        XEKReportModelError(this, kInvalidFileName, nullptr, id, kXEKDiagError);
        return kInvalidFileName;
    }
    // From here the cluster owns the buffer. A read that succeeds without giving a buffer is
    // answered as out of memory.
    m_data.reset(bytes);
    m_dataSize = size;
    if (m_data == nullptr)
        return EngineResult::kOutOfMemory;
    m_blockFile.reset(new (std::nothrow) CIFCBlockFile());
    if (m_blockFile == nullptr)
        return EngineResult::kOutOfMemory;
    // A file that does not open stays attached and answers no blocks.
    return Propagate(m_blockFile->Open(m_data.get(), static_cast<size_t>(m_dataSize)), kOpenFailed);
}

int CXEKImageFileCluster::GetBlock(int number, const uint8_t** bytes, uint32_t* count, int* width, int* height)
{
    if (bytes == nullptr || count == nullptr || width == nullptr || height == nullptr)
        return EngineResult::kInvalidArgument;
    // The result of Load is not needed: a failed read leaves m_blockFile null, which ends in
    // kNoBlock below. The outputs are written only when the block is found.
    if (!m_loaded)
        Load();
    const IFCBlockItem* item = m_blockFile != nullptr ? m_blockFile->GetBlock(number) : nullptr;
    if (item == nullptr)
        return kNoBlock;
    *bytes = item->pData;
    *count = item->nLength;
    *width = item->nValueA;
    *height = item->nValueB;
    return EngineResult::kOk;
}

// The caller owns the array and frees it with delete[]. Both outputs are cleared before anything
// can fail, so a failure after the argument check leaves a null pointer and a length of 0.
int CXEKImageFileCluster::GetData(uint8_t** out, int64_t* length)
{
    if (out == nullptr || length == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    *length = 0;
    if (!m_loaded)
        Load();
    if (m_blockFile == nullptr || m_data == nullptr)
        return kNoData;
    switch (m_blockFile->GetVersion()) {
    case 2: {
        size_t size = 0;
        // Serialize is called twice: with a null buffer it only gives the size, then it fills an
        // array of that size. A size of 0 is a success with a null pointer, so callers must check
        // the pointer as well as the result.
        if (const int result = m_blockFile->Serialize(2, nullptr, &size); result != EngineResult::kOk)
            return Propagate(result, kReadFailed);
        if (size == 0)
            return EngineResult::kOk;
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
        if (copy == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = m_blockFile->Serialize(2, copy.get(), &size); result != EngineResult::kOk)
            return Propagate(result, kReadFailed);
        *out = copy.release();
        *length = static_cast<int64_t>(size);
        return EngineResult::kOk;
    }
    case 1: {
        // At least one byte is allocated, so an empty part still gives a non-null pointer, with a
        // length of 0.
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[m_dataSize > 0 ? m_dataSize : 1]);
        if (copy == nullptr)
            return EngineResult::kOutOfMemory;
        std::memcpy(copy.get(), m_data.get(), static_cast<size_t>(m_dataSize));
        *out = copy.release();
        *length = m_dataSize;
        return EngineResult::kOk;
    }
    default:
        return kUnknownVersion;
    }
}

int CXEKImageFileClusterElement::WriteContent(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int result = WriteId(writer); result != EngineResult::kOk)
        return Propagate(result, CXEKImageFileCluster::kWriteId);
    // A copy, because MakeRelative changes the text it is given and the cluster still needs its
    // full path for reading.
    CWideString path = static_cast<const CXEKImageFileCluster&>(Owner()).baseLoc;
    writer->MakeRelative(path);
    if (writer->StartAttribute(L"BaseLoc") != EngineResult::kOk || writer->WriteString(path) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return CXEKImageFileCluster::kWriteBaseLoc;
    return EngineResult::kOk;
}

void CXEKImageFileClusterElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& cluster = static_cast<CXEKImageFileCluster&>(Owner());
    // Reset on each call, so a cluster without a path counts as copied. The method returns
    // nothing, which makes this field the one place a caller can learn of a failed copy.
    lastCopyResult = EngineResult::kOk;
    if (!cluster.baseLoc.IsEmpty()) {
        CWideString newPath;
        // Without copy information the folder is null and both segments are 0.
        ReplaceParentFolder(newPath, cluster.baseLoc, CWideString(copy != nullptr ? copy->folder : nullptr));
        const int32_t targetSegment = copy != nullptr ? copy->targetSegment : 0;
        const int32_t sourceSegment = copy != nullptr ? copy->sourceSegment : 0;
        if (context == nullptr) {
            lastCopyResult = CXEKImageFileCluster::kCopyOpenFailed;
        } else {
            const CXEKPartKey writeKey = context->GetPartKeyIfActive(targetSegment, newPath.GetString(), targetSegment);
            // Bytes already in memory are written straight away, with no need of the old package.
            // They are the part as it was read, not the decoded content that GetData returns for
            // version 2.
            if (cluster.GetRawData() != nullptr) {
                lastCopyResult = context->WritePartFromBuffer(newPath.GetString(), cluster.GetRawData(),
                                                              cluster.GetRawSize(), writeKey, kXEKFilterDeflate);
            } else {
                CXEKDocContext* old = cluster.GetContext();
                IEosStream* stream = nullptr;
                // Set beforehand so that each way of missing the write below (no old context, a
                // part that does not open, a failed clone) leaves this code; only the write itself
                // replaces it.
                lastCopyResult = CXEKImageFileCluster::kCopyOpenFailed;
                if (old != nullptr &&
                    old->OpenPartStream(cluster.baseLoc.GetString(),
                                        old->GetPartKey(sourceSegment, cluster.baseLoc.GetString(), sourceSegment),
                                        &stream, false) == EngineResult::kOk &&
                    stream != nullptr) {
                    // The package keeps its stream: the copy reads a clone
                    // with a position of its own.
                    IEosStream* clone = stream->Clone();
                    if (clone != nullptr && clone->Open(kEosOpenRead) == EngineResult::kOk)
                        lastCopyResult = context->WritePartFromStream(newPath.GetString(), clone, writeKey, kXEKFilterDeflate);
                    ReleaseStream(&clone);
                }
            }
        }
        // A part that did not arrive is still read from where it is.
        if (lastCopyResult == EngineResult::kOk)
            cluster.baseLoc = newPath;
        else
            lastCopyResult = Propagate(lastCopyResult, CXEKImageFileCluster::kCopyOpenFailed);
    }
    // Comes last because the copy above asks the cluster for its old context to read from.
    CXEKIdObjectElement::SetContext(context, copy);
}
