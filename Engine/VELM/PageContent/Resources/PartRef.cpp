/*
 * Gives one package part, named by a path, its bytes for reading, copying and saving. The bytes
 * have two possible sources: a replacement held by the companion, either a file path or a buffer,
 * and the part as stored in the context's package. The companion's change mark picks between them
 * for reads and streams, so the mark and the replacement have to be set and dropped together.
 * SetPath and SetData put a replacement in place, WritePart stores it at the save, and CopyPart
 * carries stored bytes into another package. Streams given to callers stay in the reference's list
 * until RemoveChild or the destructor deletes them.
 */
#include "Engine/VELM/PageContent/Resources/PartRef.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/StreamAdapters.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kPartRefFile = EngineResult::LocationFile::kXEKPartRef;
constexpr int kPartRefCopyNoContext = Location(kPartRefFile, 10);
// Answered by CreatePartStream in two cases: no context to read from, and a stored part that did
// not open.
constexpr int kStreamOpenPart = Location(kPartRefFile, 181);
constexpr int kPartRefStreamOpenFailed = Location(kPartRefFile, 182);
constexpr int kStreamOpenData = Location(kPartRefFile, 187);
constexpr int kPartRefCopyRead = Location(kPartRefFile, 319);
constexpr int kPartRefCopyWrite = Location(kPartRefFile, 320);
constexpr int kWriteNoPath = Location(kPartRefFile, 349);
constexpr int kWriteFromFile = Location(kPartRefFile, 352);
constexpr int kWriteFromBuffer = Location(kPartRefFile, 354);
constexpr int kWriteReadBack = Location(kPartRefFile, 359);
constexpr int kWriteReEncode = Location(kPartRefFile, 360);
constexpr int kWriteNothingHeld = Location(kPartRefFile, 363);

// A copy of the record's bytes and type into out; the old bytes of out are
// not freed.
int CopyFileData(const XEKFileData& from, XEKFileData* out)
{
    // A record without bytes is refused, and out is filled only once the allocation has succeeded,
    // so a failure leaves it as it was.
    if (from.data == nullptr)
        return EngineResult::kFailed;
    auto* copy = new (std::nothrow) uint8_t[from.size];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::memcpy(copy, from.data, from.size);
    std::memcpy(out->fileType, from.fileType, sizeof(out->fileType));
    out->size = from.size;
    out->data = copy;
    return EngineResult::kOk;
}

} // namespace

// The record's own destructor frees nothing, so the bytes have to be released here.
CXEKPartRefData::~CXEKPartRefData()
{
    m_sourcePath.Clear();
    m_data.Release();
}

// The cast holds only for a companion made on a CXEKPartRef, as EnsureElement makes it.
CXEKPartRef& CXEKPartRefData::Owner() const { return *static_cast<CXEKPartRef*>(m_owner); }

int CXEKPartRefData::SetPath(const CWideString& path)
{
    if (path.IsEmpty())
        return EngineResult::kInvalidArgument;
    // One kind of replacement at a time: readers look at the path first, so bytes kept beside it
    // would sit unused.
    m_data.Release();
    m_sourcePath = path;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPartRefData::SetPathW(const wchar_t* path) { return SetPath(CWideString(path)); }

int CXEKPartRefData::SetData(const XEKFileData* data)
{
    if (data == nullptr || data->data == nullptr || data->size < 1)
        return EngineResult::kInvalidArgument;
    // The copy is made before the old content goes. That keeps the old content when memory runs
    // out, and lets a caller pass the very record GetData returns, whose bytes the release below
    // would otherwise free first.
    XEKFileData copy;
    const int result = CopyFileData(*data, &copy);
    if (result != EngineResult::kOk)
        return result;
    m_sourcePath.Clear();
    m_data.Release();
    m_data.data = copy.data;
    m_data.size = copy.size;
    std::memcpy(m_data.fileType, copy.fileType, sizeof(m_data.fileType));
    copy.data = nullptr;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPartRefData::OpenDataStream(IEosStream** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    if (!m_sourcePath.IsEmpty()) {
        const EosFileStreamParam file{m_sourcePath.GetString(), 1};
        return CreateStream(out, kEosStreamFile, &file, kEosOpenRead);
    }
    if (m_data.data == nullptr)
        return EngineResult::kFailed;
    // The stream holds a copy: the replacement may be replaced or dropped by
    // a save while a caller still reads the stream.
    std::unique_ptr<IEosStream, XEKStreamRelease> copy;
    IEosStream* made = nullptr;
    int result = CreateStream(&made, kEosStreamDynamicMemory, nullptr, kEosOpenTruncRW);
    if (result != EngineResult::kOk)
        return result;
    copy.reset(made);
    result = copy->Write(m_data.data, m_data.size);
    // Reopened for reading before the caller gets it. If the write or this step fails, the smart
    // pointer releases the stream and out stays untouched.
    if (result == EngineResult::kOk)
        result = copy->Open(kEosOpenRead);
    if (result != EngineResult::kOk)
        return result;
    *out = copy.release();
    return EngineResult::kOk;
}

int CXEKPartRefData::CopyPart(int32_t sourceSegment, int32_t targetSegment, CXEKDocContext* target,
                              const CWideString& targetPath)
{
    CXEKPartRef& owner = Owner();
    CXEKDocContext* source = owner.GetContext();
    const bool moving = target != nullptr;
    CXEKDocContext* into = moving ? target : source;
    const CWideString& path = moving ? targetPath : owner.GetPath();
    // No path means nothing to copy, which counts as success even without a context.
    if (owner.GetPath().IsEmpty() || path.IsEmpty())
        return EngineResult::kOk;
    if (source == nullptr || into == nullptr)
        return kPartRefCopyNoContext;
    // Both keys are taken before the path changes. With segments 1 and 2, the old path is read
    // under the source's key for 1 and the new path written under the target's key for 2.
    const CXEKPartKey readKey = source->GetPartKey(0, owner.GetPath().GetString(), sourceSegment);
    const CXEKPartKey writeKey = into->GetPartKeyIfActive(0, path.GetString(), targetSegment);
    // The stream belongs to the source package, which keeps it for later
    // reads of the part; the writer opens and closes it.
    IEosStream* stored = nullptr;
    int result = source->OpenPartStream(owner.GetPath().GetString(), readKey, &stored, false);
    if (result != EngineResult::kOk)
        return Propagate(result, kPartRefCopyRead);
    result = into->WritePartFromStream(path.GetString(), stored, writeKey, kXEKFilterDeflate);
    if (result != EngineResult::kOk)
        return Propagate(result, kPartRefCopyWrite);
    // Only a part that arrived is named by its new path: a saved book never
    // refers to a part it lacks.
    if (moving)
        owner.GetPathRef() = targetPath;
    return EngineResult::kOk;
}

void CXEKPartRefData::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKPartRef& owner = Owner();
    if (!owner.GetPath().IsEmpty() && context != nullptr) {
        CWideString newPath;
        ReplaceParentFolder(newPath, owner.GetPath(), CWideString(copy != nullptr ? copy->folder : nullptr));
        // The context is not null here, so CopyPart takes its moving branch and has already
        // changed the path on success; only a failure is left to handle below.
        const int copied = CopyPart(copy != nullptr ? copy->sourceSegment : 0,
                                    copy != nullptr ? copy->targetSegment : 0, context, newPath);
        // Content not stored yet cannot be copied, and need not be: the save
        // writes the replacement wherever the reference points by then.
        if (copied != EngineResult::kOk && !newPath.IsEmpty() && HoldsReplacement())
            owner.GetPathRef() = newPath;
    }
    // Comes last: CopyPart takes the owner's present context as the package to read from.
    owner.SetContext(context);
}

int CXEKPartRefData::WritePart(const CXEKPartKey& readKey, const CXEKPartKey& writeKey)
{
    CXEKPartRef& owner = Owner();
    CXEKDocContext* context = owner.GetContext();
    const bool securityChanged = context != nullptr && context->GetSecurityChanged() != 0;
    // Tested before the context and the path, so an untouched part without either still lets the
    // save go on.
    if (!IsModified() && !securityChanged)
        return EngineResult::kOk;
    if (context == nullptr)
        return EngineResult::kInvalidArgument;
    const wchar_t* path = owner.GetPath().GetString();
    if (owner.GetPath().IsEmpty())
        return kWriteNoPath;
    int result = EngineResult::kOk;
    if (!m_sourcePath.IsEmpty()) {
        result = Propagate(context->WritePartFromFile(path, m_sourcePath.GetString(), writeKey, kXEKFilterDeflate),
                           kWriteFromFile);
    } else if (m_data.data != nullptr) {
        result = Propagate(context->WritePartFromBuffer(path, m_data.data, m_data.size, writeKey, kXEKFilterDeflate),
                           kWriteFromBuffer);
    } else if (!securityChanged) {
        // Marked as changed but with neither a file nor bytes: there is nothing new to write, and
        // without a security change no reason to write the stored part again.
        return kWriteNothingHeld;
    } else {
        // Every part is enciphered anew when the document's password
        // security changed, also those nobody edited.
        XEKFileData stored;
        // An unmodified companion sends ReadPart to the stored part, deciphered with readKey; the
        // write below uses writeKey.
        result = owner.ReadPart(readKey, &stored);
        if (result != EngineResult::kOk)
            return Propagate(result, kWriteReadBack);
        result = Propagate(context->WritePartFromBuffer(path, stored.data, stored.size, writeKey, kXEKFilterDeflate),
                           kWriteReEncode);
        // Released whether or not the write succeeded, since the record does not free its bytes by
        // itself.
        stored.Release();
    }
    if (result != EngineResult::kOk || context->HasTargetPackage())
        return result;
    m_sourcePath.Clear();
    m_data.Release();
    // The mark goes together with the replacement. Left set, it would send ReadPart to an emptied
    // companion, which answers kFailed instead of reading the part just saved.
    ClearModified();
    return EngineResult::kOk;
}

// A caller must not use a stream once its reference is gone, as those still listed are deleted
// here.
CXEKPartRef::~CXEKPartRef()
{
    for (CXEKPartStream* stream : m_openStreams)
        delete stream;
    m_openStreams.clear();
}

int CXEKPartRef::ReadPart(const CXEKPartKey& key, XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // Reading needs no companion: none, or one without a change mark, means the stored part
    // counts.
    auto* data = static_cast<CXEKPartRefData*>(GetExistingElement());
    if (data == nullptr || !data->IsModified())
        return LoadPartFileData(GetContext(), m_path.GetString(), key, out);
    if (!data->GetSourcePath().IsEmpty())
        return LoadExternalFileData(data->GetSourcePath().GetString(), out);
    return CopyFileData(data->GetData(), out);
}

int CXEKPartRef::CreatePartStream(const CXEKPartKey& key, IXEKStream** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    auto* data = static_cast<CXEKPartRefData*>(GetExistingElement());
    IEosStream* engine = nullptr;
    if (data != nullptr && data->IsModified()) {
        const int result = data->OpenDataStream(&engine);
        if (result != EngineResult::kOk)
            return Propagate(result, kStreamOpenData);
    } else {
        if (GetContext() == nullptr)
            return kStreamOpenPart;
        IEosStream* stored = nullptr;
        int result = GetContext()->OpenPartStream(m_path.GetString(), key, &stored, false);
        if (result != EngineResult::kOk)
            return Propagate(result, kStreamOpenPart);
        // The package keeps its stream of the part for its own reads; the
        // caller gets a clone with a position of its own, which lives as
        // long as the caller's stream whatever the package does.
        engine = stored->Clone();
        if (engine == nullptr)
            return EngineResult::kOutOfMemory;
        result = engine->Open(kEosOpenRead);
        if (result != EngineResult::kOk) {
            // Only the clone is released; the stream it was made from stays with the package.
            ReleaseStream(&engine);
            return Propagate(result, kPartRefStreamOpenFailed);
        }
    }
    // Once the wrapper exists the engine stream is its concern; only when it could not be made is
    // the engine stream released by hand.
    std::unique_ptr<CXEKPartStream> stream(new (std::nothrow) CXEKPartStream(engine, true));
    if (stream == nullptr) {
        ReleaseStream(&engine);
        return EngineResult::kOutOfMemory;
    }
    try {
        // Listed while the smart pointer still owns it: if the list cannot grow, the wrapper is
        // deleted and the caller gets nothing.
        m_openStreams.push_back(stream.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    *out = stream.release();
    return EngineResult::kOk;
}

void CXEKPartRef::RemoveChild(IXEKStream* stream)
{
    if (stream == nullptr)
        return;
    stream->Close();
    // Only a listed stream is deleted, and its entry is erased first, so the destructor cannot
    // delete it a second time.
    const auto found = std::find(m_openStreams.begin(), m_openStreams.end(), stream);
    if (found == m_openStreams.end())
        return;
    m_openStreams.erase(found);
    delete stream;
}
