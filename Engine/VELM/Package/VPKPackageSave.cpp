// Saving: choosing what a save writes (the save plan), appending the unsaved
// section, merging it with the section before, and the full rewrite. A save
// never overwrites bytes that a reader of the package's previous state still
// needs: new sections are appended and linked in with one field write, and
// whole new files are written beside the book and renamed over it.
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/OpenFileRegistry.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKIndexSection.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

constexpr int kVPKPackageSaveFile = EngineResult::LocationFile::kVPKPackageSave;
constexpr int kNoTarget = Location(kVPKPackageSaveFile, 10);
constexpr int kNoStreamToSave = Location(kVPKPackageSaveFile, 11);
constexpr int kBadHeaderVersion = Location(kVPKPackageSaveFile, 12);
constexpr int kBadCollectMode = Location(kVPKPackageSaveFile, 20);
constexpr int kCopyPackageFailed = Location(kVPKPackageSaveFile, 30);
constexpr int kFlushFailed = Location(kVPKPackageSaveFile, 31);
constexpr int kStreamingFinishFailed = Location(kVPKPackageSaveFile, 40);
constexpr int kLinkFailed = Location(kVPKPackageSaveFile, 41);

// The entries of one part that a layout keeps together, keyed by the part's
// oldest entry so that a save keeps each part where it first was.
struct VPKLayoutGroup {
    int sectionIndex;
    int groupNumber;
    int groupIndex;
    uint8_t digestFlag;
    std::vector<CVPKEntryPtr> entries;
};

// One entry a save keeps, with the kind its copy is written with.
struct KeptEntry {
    CVPKEntry* entry;
    uint8_t kind;
};

// The save plan of a full rewrite: every part once, its newest whole or
// replacement entry (as kind 1) and the pieces after it; removed parts
// leave nothing.
int ChooseForRewrite(const CVPKEntryList& list, std::vector<KeptEntry>* kept)
{
    size_t base = list.size() - 1;
    while (base > 0 && list[base]->kind == VPKKind::kAppend) {
        if (!list[base]->present)
            return VPKResult::kInconsistentEntries;
        --base;
    }
    if (!list[base]->present)
        return VPKResult::kInconsistentEntries;
    for (size_t i = base; i < list.size(); ++i) {
        const uint8_t kind = list[i]->kind;
        if (kind == VPKKind::kRemove)
            continue;
        if (!VPKKind::HasBlock(kind))
            return VPKResult::kInconsistentEntries;
        kept->push_back({list[i], kind});
    }
    return kOk;
}

// The save plan of a merge of the last two sections (first, the older of
// the two, and the one after it): every live entry of the part in those two
// sections, folded so that the merged section resolves the part exactly as
// the two did over the sections before them.
int ChooseForMerge(const CVPKEntryList& list, int first, std::vector<KeptEntry>* kept)
{
    size_t begin = list.size();
    while (begin > 0 && list[begin - 1]->sectionIndex >= first) {
        if (!list[begin - 1]->present)
            return VPKResult::kInconsistentEntries;
        --begin;
    }
    if (begin == list.size())
        return kOk;
    // Whether the sections before the two leave the part absent.
    const bool olderAbsent = begin == 0 || !VPKKind::HasBlock(list[begin - 1]->kind);
    size_t base = list.size();
    for (size_t i = list.size(); i-- > begin;) {
        if (list[i]->kind != VPKKind::kAppend) {
            base = i;
            break;
        }
    }
    if (base == list.size()) {
        for (size_t i = begin; i < list.size(); ++i)
            kept->push_back({list[i], VPKKind::kAppend});
        return kOk;
    }
    const uint8_t baseKind = list[base]->kind;
    if (VPKKind::HasBlock(baseKind)) {
        bool cut = olderAbsent;
        for (size_t i = begin; i < base; ++i)
            if (list[i]->kind == VPKKind::kWhole || !VPKKind::HasBlock(list[i]->kind))
                cut = true;
        kept->push_back({list[base], baseKind == VPKKind::kWhole || cut ? VPKKind::kWhole : VPKKind::kReplace});
    } else if (olderAbsent) {
        // Came and went within the two sections: nothing to keep but pieces
        // written after the removal, which then make the whole part.
        if (base + 1 < list.size())
            kept->push_back({list[base + 1], VPKKind::kWhole});
        ++base;
    } else {
        kept->push_back({list[base], VPKKind::kRemove});
    }
    for (size_t i = base + 1; i < list.size(); ++i)
        kept->push_back({list[i], VPKKind::kAppend});
    return kOk;
}

// A new file stream at the path, opened for writing and reading.
int OpenOutputFile(const CWideString& path, IEosStream** out)
{
    *out = nullptr;
    EosFileStreamParam param{path.GetString(), 0};
    if (path.IsEmpty() || CreateStream(out, kEosStreamFile, &param, kEosOpenTruncRW) != kOk)
        return VPKResult::kCannotCreateFile;
    return kOk;
}

// A new, exclusively created temporary file beside path.
int MakeSiblingTemp(const CWideString& path, CWideString* tempPath, IEosStream** out)
{
    CWideString folder;
    GetParentFolder(path, folder);
    wchar_t name[kVPKTempNameCapacity] = {};
    if (CreateTempFile(kVPKTempNameCapacity, name, folder.GetString(), L"~~VPK") <= 0)
        return VPKResult::kCannotCreateFile;
    *tempPath = name;
    const int result = OpenOutputFile(*tempPath, out);
    if (result != kOk)
        RemoveFile(name);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// The save plan

int CVPKPackage::CollectSaveEntries(int mode, std::vector<CVPKEntryPtr>& out, int* nextGroup)
{
    out.clear();
    *nextGroup = 100;
    if (mode != 1 && mode != 2)
        return kBadCollectMode;
    if (m_sections.empty())
        return kOk;
    const int first = static_cast<int>(m_sections.size()) - 2;
    std::vector<VPKLayoutGroup> groups;
    try {
        for (const CVPKNameIndex::Part* part : m_nameIndex.Ordered()) {
            const CVPKEntryList& list = part->entries;
            if (list.empty())
                continue;
            std::vector<KeptEntry> kept;
            int result = mode == 1 ? ChooseForRewrite(list, &kept) : ChooseForMerge(list, first, &kept);
            if (result != kOk)
                return result;
            const CVPKEntry* key = list.front();
            bool previousDigest = false;
            for (size_t i = 0; i < kept.size(); ++i) {
                CVPKEntry* entry = kept[i].entry;
                if (VPKKind::HasBlock(kept[i].kind)) {
                    result = EnsureBlock(entry);
                    if (result != kOk)
                        return result;
                }
                // A new group at the part's start and where digested pieces
                // begin after undigested ones: those lie in the digested
                // region of the layout.
                if (i == 0 || (entry->digestFlag && !previousDigest)) {
                    if (!key->present || !entry->present)
                        return VPKResult::kInconsistentEntries;
                    groups.push_back({key->sectionIndex, key->groupNumber, key->groupIndex, entry->digestFlag, {}});
                }
                previousDigest = entry->digestFlag != 0;
                CVPKEntryPtr copy(entry->Copy());
                if (!copy)
                    return VPKResult::kInconsistentEntries;
                // Only the part's first entry becomes its whole data; a later
                // group of digested pieces still appends to it.
                copy->kind = i == 0 && mode == 1 ? VPKKind::kWhole : kept[i].kind;
                copy->present = 1;
                groups.back().entries.push_back(std::move(copy));
            }
        }
    } catch (...) {
        return kOutOfMemory;
    }

    std::stable_sort(groups.begin(), groups.end(), [](const VPKLayoutGroup& a, const VPKLayoutGroup& b) {
        if (a.digestFlag != b.digestFlag)
            return a.digestFlag < b.digestFlag;
        if (a.groupNumber != b.groupNumber)
            return a.groupNumber < b.groupNumber;
        if (a.groupIndex != b.groupIndex)
            return a.groupIndex < b.groupIndex;
        return a.sectionIndex < b.sectionIndex;
    });
    const int sectionIndex = mode == 1 ? 0 : first;
    int64_t offset = kFirstBlockOffset;
    int number = 100;
    try {
        for (VPKLayoutGroup& group : groups) {
            for (auto& entry : group.entries) {
                entry->sectionIndex = sectionIndex;
                entry->groupNumber = number++;
                entry->groupIndex = 0;
                entry->layoutOffset = 0;
                if (VPKKind::HasBlock(entry->kind)) {
                    entry->layoutOffset = offset;
                    offset += BlockSize(m_offsetWidth, entry->ecs.GetCount(), entry->dataLength);
                }
                out.push_back(std::move(entry));
            }
        }
    } catch (...) {
        out.clear();
        return kOutOfMemory;
    }
    *nextGroup = number;
    return kOk;
}

// ---------------------------------------------------------------------------
// Writing sections

int CVPKPackage::AddSchemaPart()
{
    if (!m_usesSXC || m_nameIndex.Contains(CWideString(kSchemaPartName)))
        return kOk;
    const CWideString schema = GetSXCSchema();
    if (schema.IsEmpty())
        return VPKResult::kNoSchemaFile;
    const VPKFilterSpec filters[2] = {{kCodeDeflate, nullptr}, {kCodeEndOfList, nullptr}};
    if (WriteFromFile(CWideString(kSchemaPartName), schema, filters, 2, false, 1) != kOk)
        return VPKResult::kSchemaPartFailed;
    // Group 1 puts the schema before every other part in a full rewrite.
    CVPKNameIndex::Part* part = m_nameIndex.Find(CWideString(kSchemaPartName));
    if (part == nullptr || part->entries.empty())
        return VPKResult::kSchemaPartFailed;
    CVPKEntry* entry = part->entries.back();
    entry->groupNumber = 1;
    entry->groupIndex = 0;
    entry->kind = VPKKind::kWhole;
    m_modified = true;
    return kOk;
}

int CVPKPackage::LinkSection(IEosStream* output, size_t position, int64_t sectionOffset)
{
    // The section's bytes are out before anything points at them. Then one
    // field links it in; the count follows only when it changes, and until
    // it does a reader still sees the chain as it was.
    if (output->Flush() != kOk)
        return kFlushFailed;
    const uint32_t count = static_cast<uint32_t>(position + 1);
    int result = position == 0 ? m_header->WriteFirstSection(output, sectionOffset)
                               : m_sections[position - 1]->WriteNextField(output, sectionOffset);
    if (result == kOk && m_header->sectionCount != count)
        result = m_header->WriteCount(output, count);
    return result;
}

int CVPKPackage::SettleUnsavedSection()
{
    if (m_sections.empty() || !m_sections.back()->IsUnsaved())
        return kOk;
    CVPKIndexSection* last = m_sections.back().get();
    if (!last->HasLiveEntries()) {
        try {
            m_retiredSections.push_back(std::move(m_sections.back()));
        } catch (...) {
            return kOutOfMemory;
        }
        m_sections.pop_back();
        return kOk;
    }
    if (!last->streaming)
        return kOk;
    int result = last->Finish(m_stream);
    if (result != kOk)
        return Propagate(result, kStreamingFinishFailed);
    result = LinkSection(m_stream, m_sections.size() - 1, last->offset);
    if (result != kOk)
        return Propagate(result, kLinkFailed);
    if (m_stream->Flush() != kOk)
        return kFlushFailed;
    last->MarkSaved();
    m_header->sectionCount = static_cast<uint32_t>(m_sections.size());
    if (m_sections.size() == 1)
        m_header->firstSection = last->offset;
    m_sectionCount = m_header->sectionCount;
    return kOk;
}

int CVPKPackage::AppendSection(IEosStream* output, bool merge)
{
    const size_t n = m_sections.size();
    CVPKIndexSection* last = m_sections.back().get();
    if (merge && n >= 2) {
        // Merge only where nothing else lies in or after the older section's
        // region, so that the two stay the package's tail.
        const CVPKIndexSection* previous = m_sections[n - 2].get();
        const int64_t regionStart = std::min(previous->readOffset, previous->readBase);
        bool tail = true;
        for (size_t i = 0; i + 2 < n; ++i)
            if (m_sections[i]->readOffset >= regionStart || m_sections[i]->readBase >= regionStart)
                tail = false;
        if (tail)
            return MergeSections(output);
    }
    last->LayOutBlocks();
    int result = last->WriteTables(output, 0);
    if (result == kOk)
        result = last->Commit(output, m_stream);
    if (result == kOk)
        result = LinkSection(output, n - 1, last->offset);
    return result;
}

int CVPKPackage::MergeSections(IEosStream* output)
{
    const size_t n = m_sections.size();
    std::vector<CVPKEntryPtr> entries;
    int nextGroup = 0;
    int result = CollectSaveEntries(2, entries, &nextGroup);
    if (result != kOk)
        return result;
    std::unique_ptr<CVPKIndexSection> merged(new (std::nothrow) CVPKIndexSection(
        static_cast<int>(n - 2), m_header->version, m_offsetWidth, m_reservedByte, m_tableCoding));
    if (!merged)
        return kOutOfMemory;
    merged->entries = std::move(entries);
    // The merged section goes to the end of the file, never over the two
    // sections it replaces: until the one link to it is written, the
    // package reads as it did.
    result = merged->WriteTables(output, 0);
    if (result == kOk)
        result = merged->Commit(output, m_stream);
    if (result == kOk)
        result = LinkSection(output, n - 2, merged->offset);
    if (result != kOk)
        return result;
    m_pendingSection = std::move(merged);
    return kOk;
}

int CVPKPackage::FullRewrite(IEosStream* output)
{
    CVPKHeader header = *m_header;
    header.offsetWidth = m_offsetWidth;
    header.rawOffsetWidth = m_offsetWidth;
    header.sectionCount = 0;
    header.firstSection = 0;
    int result = header.Write(output);
    if (result != kOk)
        return result;
    m_pendingRewrite = true;
    m_pendingHeader = header;
    if (m_sections.empty())
        return kOk;
    result = AddSchemaPart();
    if (result != kOk)
        return result;
    std::vector<CVPKEntryPtr> entries;
    int nextGroup = 0;
    result = CollectSaveEntries(1, entries, &nextGroup);
    if (result != kOk)
        return result;
    if (entries.empty())
        return kOk;
    std::unique_ptr<CVPKIndexSection> section(
        new (std::nothrow) CVPKIndexSection(0, header.version, m_offsetWidth, m_reservedByte, m_tableCoding));
    if (!section)
        return kOutOfMemory;
    section->entries = std::move(entries);
    result = section->WriteTables(output, 0);
    if (result == kOk)
        result = section->Commit(output, m_stream);
    if (result == kOk)
        result = header.WriteLink(output, 1, section->offset);
    if (result != kOk)
        return result;
    m_pendingHeader.sectionCount = 1;
    m_pendingHeader.firstSection = section->offset;
    m_pendingSection = std::move(section);
    return kOk;
}

// ---------------------------------------------------------------------------
// Save and SaveAs

int CVPKPackage::Save(bool incremental, bool merge)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return SaveInternal(nullptr, incremental, merge);
}

int CVPKPackage::SaveAs(const CWideString& path, bool incremental, bool merge)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return SaveInternal(&path, incremental, merge);
}

int CVPKPackage::SaveInternal(const CWideString* target, bool incremental, bool merge)
{
    if (!m_header)
        return kNoTarget;
    bool inPlace = false;
    CWideString targetPath;
    switch (m_streamKind) {
    case VPKStreamKind::kPathFile:
    case VPKStreamKind::kTempFile:
        targetPath = target != nullptr ? *target : m_path;
        if (targetPath.IsEmpty())
            return kNoTarget;
        inPlace = m_stream != nullptr && targetPath == m_path;
        break;
    case VPKStreamKind::kTempMemory:
        inPlace = target == nullptr || target->IsEmpty() || *target == m_path;
        if (!inPlace)
            targetPath = *target;
        break;
    case VPKStreamKind::kMemory:
    case VPKStreamKind::kCaller:
        if (m_stream == nullptr)
            return kNoStreamToSave;
        inPlace = target == nullptr || target->IsEmpty();
        if (!inPlace)
            targetPath = *target;
        break;
    default:
        if (target == nullptr || target->IsEmpty())
            return kNoTarget;
        targetPath = *target;
        break;
    }
    if (m_header->version != kVersion10 && m_header->version != kVersion11)
        return kBadHeaderVersion;
    if (inPlace && m_readOnly)
        return VPKResult::kReadOnly;
    if (inPlace && incremental && !m_modified)
        return kOk;

    const int result = SaveInto(inPlace, targetPath, incremental, merge);
    m_pendingSection.reset();
    m_pendingRewrite = false;
    // Whatever happened, the package reads from its stream again.
    if (m_stream != nullptr)
        m_stream->Open(kEosOpenRead);
    ForgetSchema();
    ResolveSchema();
    return result;
}

int CVPKPackage::EnsureWritableStream()
{
    if (m_stream == nullptr)
        return VPKResult::kCannotCreateFile;
    if (m_stream->IsOpen() && m_stream->GetAccess() == kEosAccessReadWrite)
        return kOk;
    DropDirectCache();
    const int64_t position = m_stream->IsOpen() ? m_stream->Tell() : 0;
    if (m_stream->Open(kEosOpenReadWrite) != kOk)
        return VPKResult::kCannotCreateFile;
    m_stream->Seek(position < 0 ? 0 : position, kEosSeekBegin);
    return kOk;
}

int CVPKPackage::SaveInto(bool inPlace, const CWideString& targetPath, bool incremental, bool merge)
{
    if (inPlace && incremental && (m_sections.empty() || !m_sections.back()->IsUnsaved()))
        return kOk;
    bool streamingLeft = !m_sections.empty() && m_sections.back()->streaming;
    if ((inPlace && incremental) || streamingLeft) {
        const int result = EnsureWritableStream();
        if (result != kOk)
            return result;
    }

    SaveOutput out;
    int result = OpenSaveOutput(inPlace, incremental, targetPath, out);
    if (result != kOk)
        return result;
    IEosStream* output = out.stream;
    const bool ownOutput = output != m_stream;
    auto abandon = [&](int code) {
        if (ownOutput)
            output->Discard();
        return code;
    };

    SavedSections saved;
    result = WriteSaveBody(output, inPlace, incremental, merge, saved);
    if (result != kOk)
        return abandon(result);
    if (output->Flush() != kOk)
        return abandon(kFlushFailed);
    result = StandOnSaveOutput(out, inPlace, targetPath);
    if (result != kOk)
        return result;
    AdoptSavedSections(saved);
    return kOk;
}

int CVPKPackage::OpenSaveOutput(bool inPlace, bool incremental, const CWideString& targetPath, SaveOutput& out)
{
    // Where the bytes go: the package stream itself (appending), a file
    // beside the target renamed over it at the end, a new file, or a
    // temporary stream copied into the caller's stream at the end.
    int result = kOk;
    if (inPlace && incremental) {
        out.stream = m_stream;
    } else if (inPlace && m_streamKind != VPKStreamKind::kPathFile && m_streamKind != VPKStreamKind::kTempFile) {
        result = MakeTempStream(&out.stream, &out.path);
        if (result == kOk && out.stream->Open(kEosOpenTruncRW) != kOk) {
            out.stream->Discard();
            out.stream = nullptr;
            result = VPKResult::kNoTempStream;
        }
        out.copyBack = true;
    } else if (inPlace || FileExists(targetPath.GetString())) {
        result = MakeSiblingTemp(targetPath, &out.path, &out.stream);
        out.replaceTarget = true;
    } else {
        result = OpenOutputFile(targetPath, &out.stream);
        out.path = targetPath;
    }
    return result;
}

int CVPKPackage::WriteSaveBody(IEosStream* output, bool inPlace, bool incremental, bool merge, SavedSections& saved)
{
    int result = SettleUnsavedSection();
    if (result != kOk)
        return result;
    saved.count = m_header->sectionCount;
    saved.first = m_header->firstSection;
    if (!incremental)
        return FullRewrite(output);
    if (!inPlace) {
        result = m_stream != nullptr ? CopyStream(output, m_stream, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0)
                                     : m_header->Write(output);
        if (result != kOk)
            return Propagate(result, kCopyPackageFailed);
    }
    if (m_sections.empty()) {
        saved.count = 0;
        saved.first = 0;
        return m_header->WriteLink(output, 0, 0);
    }
    result = AddSchemaPart();
    if (result == kOk && m_sections.back()->IsUnsaved()) {
        result = AppendSection(output, merge);
        saved.appended = true;
    }
    return result;
}

int CVPKPackage::StandOnSaveOutput(SaveOutput& out, bool inPlace, const CWideString& targetPath)
{
    // The new bytes take the place of the old ones.
    if (out.replaceTarget || out.copyBack || !inPlace) {
        for (const auto& section : m_sections)
            for (const auto& entry : section->entries)
                entry->DropStream();
        DropDirectCache();
    }
    if (out.replaceTarget || !inPlace) {
        out.stream->Close();
        if (m_stream != nullptr)
            m_stream->Close();
        if (out.replaceTarget) {
            if (!ReplaceFile(out.path.GetString(), targetPath.GetString())) {
                if (out.stream != m_stream)
                    out.stream->Discard();
                return VPKResult::kCannotCreateFile;
            }
            // Handles still open on the replaced file must not serve the
            // package's own reopening.
            OpenFileRegistry::Instance().Invalidate(targetPath);
        }
        ReleaseStream(&out.stream);
        if (!inPlace || m_stream == nullptr) {
            ReleasePackageStream();
            EosFileStreamParam param{targetPath.GetString(), 0};
            if (CreateStream(&m_stream, kEosStreamFile, &param, kEosOpenNone) != kOk)
                return VPKResult::kCannotCreateFile;
            ShareBuffers(m_stream);
            m_streamKind = VPKStreamKind::kPathFile;
            m_path = targetPath;
        }
    } else if (out.copyBack) {
        // A caller's stream or memory cannot be renamed over: the new bytes
        // are copied into it.
        int result = out.stream->Open(kEosOpenRead);
        if (result == kOk)
            result = m_stream->Open(kEosOpenWrite);
        if (result == kOk)
            result = CopyStream(m_stream, out.stream, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
        if (result == kOk)
            result = m_stream->Flush();
        out.stream->Discard();
        if (result != kOk)
            return VPKResult::kCannotCreateFile;
    }
    return kOk;
}

void CVPKPackage::AdoptSavedSections(SavedSections& saved)
{
    // The package now stands on what was written.
    if (m_pendingRewrite) {
        *m_header = m_pendingHeader;
        m_offsetWidth = m_pendingHeader.offsetWidth;
        m_rawOffsetWidth = m_pendingHeader.offsetWidth;
        for (auto& section : m_sections)
            m_retiredSections.push_back(std::move(section));
        m_sections.clear();
        if (m_pendingSection) {
            m_pendingSection->MarkSaved();
            m_sections.push_back(std::move(m_pendingSection));
        }
        RebuildIndexFromSections();
    } else if (m_pendingSection) {
        const size_t n = m_sections.size();
        m_pendingSection->MarkSaved();
        if (n == 2)
            saved.first = m_pendingSection->offset;
        m_retiredSections.push_back(std::move(m_sections[n - 1]));
        m_retiredSections.push_back(std::move(m_sections[n - 2]));
        m_sections.pop_back();
        m_sections.back() = std::move(m_pendingSection);
        saved.count = static_cast<uint32_t>(m_sections.size());
        m_header->sectionCount = saved.count;
        m_header->firstSection = saved.first;
        RebuildIndexFromSections();
    } else {
        if (saved.appended) {
            m_sections.back()->MarkSaved();
            saved.count = static_cast<uint32_t>(m_sections.size());
            if (saved.count == 1)
                saved.first = m_sections.back()->offset;
        }
        m_header->sectionCount = saved.count;
        m_header->firstSection = saved.first;
    }
    for (const auto& section : m_sections)
        for (const auto& entry : section->entries)
            entry->DropStream();
    for (const auto& section : m_retiredSections)
        for (const auto& entry : section->entries)
            entry->DropStream();
    DiscardWriteTemps();
    DropPartCache();
    m_readOnly = false;
    m_modified = false;
    m_sectionCount = static_cast<uint32_t>(m_sections.size());
}

void CVPKPackage::RebuildIndexFromSections()
{
    m_nameIndex.Clear();
    m_nextGroupNumber = 100;
    m_currentGroup = -1;
    m_groupCounts.clear();
    for (const auto& section : m_sections) {
        for (const auto& entry : section->entries) {
            if (!entry->present)
                continue;
            NumberEntry(entry.get());
            m_nameIndex.Add(entry.get());
        }
    }
}
