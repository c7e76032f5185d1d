/*
 * Holds replacement content for a package part, hands out the part's current bytes and carries the
 * part over when its owner joins another document. SetPath records a file in the companion and
 * marks it modified; ReadPart uses that mark to choose between the replacement and the stored
 * part. On a change of context, SetContext has CopyPart move the bytes while the owner still
 * points at the old document, and switches the owner last.
 */
#include "Engine/VELM/Document/PartRef.h"

#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPartRef;
constexpr int kCopyNoContext = Location(kFile, 10);
constexpr int kCopyRead = Location(kFile, 11);
constexpr int kCopyWrite = Location(kFile, 12);

} // namespace

CXEKPartRefData::~CXEKPartRefData()
{
    m_sourcePath.Clear();
    m_data.Release();
}

CXEKPartRef& CXEKPartRefData::Owner() const { return *static_cast<CXEKPartRef*>(m_owner); }

// An empty path is refused before anything is touched, so a failed call keeps the earlier
// replacement.
int CXEKPartRefData::SetPath(const CWideString& path)
{
    if (path.IsEmpty())
        return EngineResult::kInvalidArgument;
    m_data.Release();
    m_sourcePath = path;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPartRefData::SetPathW(const wchar_t* path) { return SetPath(CWideString(path)); }

int CXEKPartRefData::CopyPart(CXEKDocContext* target, const CWideString& newPath, const XEKPartCopyInfo* copy)
{
    CXEKDocContext* source = Owner().GetContext();
    if (source == nullptr || target == nullptr)
        return kCopyNoContext;
    // Without copy information both the read and the write use segment 0.
    const int32_t readSegment = copy != nullptr ? copy->sourceSegment : 0;
    const int32_t writeSegment = copy != nullptr ? copy->targetSegment : 0;
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    int result = source->ReadPartData(Owner().GetPath().GetString(),
                                      source->GetPartKeyIfActive(0, nullptr, readSegment), &bytes, &size, 0);
    if (result != EngineResult::kOk)
        return Propagate(result, kCopyRead);
    // The buffer filled by ReadPartData is freed here; it is wrapped before the write so that it
    // is released however the write ends.
    std::unique_ptr<uint8_t[]> owned(bytes);
    result = target->WritePartFromBuffer(newPath.GetString(), bytes, size,
                                         target->GetPartKeyIfActive(0, nullptr, writeSegment), kXEKFilterDeflate);
    return Propagate(result, kCopyWrite);
}

void CXEKPartRefData::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKPartRef& owner = Owner();
    if (!owner.GetPath().IsEmpty()) {
        CWideString newPath;
        ReplaceParentFolder(newPath, owner.GetPath(), CWideString(copy != nullptr ? copy->folder : nullptr));
        // A part that did not arrive keeps the name it still has.
        if (CopyPart(context, newPath, copy) == EngineResult::kOk)
            owner.GetPathRef() = newPath;
    }
    // Has to come last, because CopyPart reads from the context the owner still has. With a null
    // context the copy fails, the path stays, and the owner is still switched.
    owner.SetContext(context);
}

int CXEKPartRef::ReadPart(const CXEKPartKey& key, XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    auto* data = static_cast<CXEKPartRefData*>(GetExistingElement());
    if (data == nullptr || !data->IsModified())
        return LoadPartFileData(GetContext(), m_path.GetString(), key, out);
    // The file takes precedence over bytes in memory, and the key plays no part in either case; it
    // is used only for the stored part.
    if (!data->GetSourcePath().IsEmpty())
        return LoadExternalFileData(data->GetSourcePath().GetString(), out);
    const XEKFileData& held = data->GetData();
    if (held.data == nullptr)
        return EngineResult::kFailed;
    // The caller gets its own array and has to free it, since the companion keeps the held bytes.
    // The fields of out are set only after the allocation succeeded.
    auto* copy = new (std::nothrow) uint8_t[held.size];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::memcpy(copy, held.data, held.size);
    std::memcpy(out->fileType, held.fileType, sizeof(out->fileType));
    out->size = held.size;
    out->data = copy;
    return EngineResult::kOk;
}
