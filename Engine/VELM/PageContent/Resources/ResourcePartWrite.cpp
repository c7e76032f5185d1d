// The companion of a resource part: adding and removing resources, and
// writing the "Res" XML and the part with the files of its resources into a
// package.
#include <algorithm>
#include <memory>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

CXEKResourcePart& CXEKResourcePartElement::Owner() const { return *static_cast<CXEKResourcePart*>(m_owner); }

void CXEKResourcePartElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKResourcePart& part = Owner();
    if (part.cluster != nullptr) {
        for (CXEKResourceCluster* group : *part.cluster)
            if (CXEKResourceClusterElement* element = group->EnsureElement())
                element->SetContext(context, copy);
        // The new context may have renumbered the resources: the ID tables
        // are made again from the clusters, so that lookups find them under
        // their new IDs.
        part.m_units.Clear();
        for (auto* map : part.m_kinds)
            if (map != nullptr)
                map->Clear();
        try {
            for (CXEKResourceCluster* group : *part.cluster)
                if (group->items != nullptr)
                    for (CXEKNode* item : *group->items)
                        if (auto* resource = dynamic_cast<CXEKIdObject*>(item)) {
                            part.m_units.Insert(resource->id, resource);
                            if (auto* map = part.GetOrCreateResourceMap(resource->GetKind()))
                                map->Insert(resource->id, resource);
                        }
        } catch (const std::bad_alloc&) {
            // Out of memory: the resources not indexed are not found.
        }
    }
    CXEKPartElement::SetContext(context, copy);
}

int CXEKResourcePartElement::AddModifiedResource(CXEKIdObject* resource)
{
    if (resource == nullptr)
        return EngineResult::kInvalidArgument;
    if (std::find(m_modified.begin(), m_modified.end(), resource) != m_modified.end())
        return EngineResult::kOk;
    try {
        m_modified.push_back(resource);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKResourcePartElement::AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart)
{
    if (resource == nullptr)
        return EngineResult::kOutOfMemory;
    const int kind = resource->GetKind();
    if (kind < 0 || kind >= kXEKKindSlots)
        return kAddKindTooLarge;
    CXEKResourcePart& part = Owner();
    try {
        if (part.cluster == nullptr)
            part.cluster = new std::vector<CXEKResourceCluster*>();
        // A kind shares the group of its element with the other kind the
        // element holds (font clusters beside fonts): a second element of
        // the same name would not be read back.
        const int groupKind = CXEKResourceCluster::GroupKindOf(kind);
        CXEKResourceCluster* group = nullptr;
        for (CXEKResourceCluster* candidate : *part.cluster)
            if (CXEKResourceCluster::GroupKindOf(candidate->IsEmpty() ? candidate->GetKind()
                                                                      : candidate->GetFirstItemKind()) == groupKind) {
                group = candidate;
                break;
            }
        if (group == nullptr) {
            std::unique_ptr<CXEKResourceCluster> made(new CXEKResourceCluster());
            made->SetKind(kind);
            made->AttachToRes(&part);
            part.cluster->push_back(made.get());
            group = made.release();
        }
        resource->SetParent(group);
        CXEKResourceClusterElement* groupElement = group->EnsureElement();
        if (groupElement == nullptr)
            return EngineResult::kOutOfMemory;
        // The files a group's resources name come before them, as they are
        // read: a resource finds its file when it is read.
        const bool atFront = kind == groupKind && !group->IsEmpty() && group->GetFirstItemKind() != kind;
        if (const int added = groupElement->AddItem(resource, atFront); added != EngineResult::kOk)
            return Propagate(added, kAddItemFailed);
        // An ID already present keeps its first entry.
        part.m_units.Insert(resource->id, resource);
        if (CXEKResourceIdIndex* map = part.GetOrCreateResourceMap(kind))
            map->Insert(resource->id, resource);
        if (loading == 0 && AddModifiedResource(resource) != EngineResult::kOk)
            return EngineResult::kOutOfMemory;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (outPart != nullptr)
        *outPart = &part;
    SetModified();
    return EngineResult::kOk;
}

int CXEKResourcePartElement::RemoveResourceEx(int kind, int32_t id, int keepFiles, int release)
{
    CXEKResourcePart& part = Owner();
    CXEKIdObject* resource = part.cluster != nullptr ? part.FindResource(id, kind) : nullptr;
    if (resource == nullptr)
        return 0;
    for (CXEKResourceCluster* group : *part.cluster) {
        // The group that holds the resource itself: a part may hold several
        // groups of one kind, and the indexes must only forget a resource
        // that really goes.
        if (group->items == nullptr ||
            std::find(group->items->begin(), group->items->end(), resource) == group->items->end())
            continue;
        if (keepFiles == 0) {
            std::vector<CWideString> files;
            XEKAppendResourceFilePaths(resource, files);
            m_partsToDelete.insert(m_partsToDelete.end(), files.begin(), files.end());
        }
        part.m_units.Erase(id);
        if (CXEKResourceIdIndex* map = part.GetOrCreateResourceMap(kind))
            map->Erase(id);
        m_modified.erase(std::remove(m_modified.begin(), m_modified.end(), resource), m_modified.end());
        CXEKResourceClusterElement* groupElement = group->EnsureElement();
        if (groupElement != nullptr && groupElement->RemoveItem(id, release != 0)) {
            SetModified();
            return 1;
        }
    }
    return 0;
}

void CXEKResourcePartElement::CollectFontUsage(CXEKFontSubsetter* subsetter)
{
    if (subsetter == nullptr)
        return;
    subsetter->CollectFonts(&Owner());
    subsetter->CollectText(&Owner());
}

void CXEKResourcePartElement::SortClusters()
{
    CXEKResourcePart& part = Owner();
    if (part.cluster == nullptr)
        return;
    std::vector<CXEKResourceCluster*> images;
    for (CXEKResourceCluster* group : *part.cluster)
        if (group->GetKind() == kXEKKindImage || group->GetKind() == kXEKKindImageFile)
            images.push_back(group);
    std::vector<CXEKResourceCluster*> sorted;
    sorted.reserve(part.cluster->size() + 2);
    for (const int kind : kXEKClusterWriteOrder) {
        for (CXEKResourceCluster* group : *part.cluster) {
            if (group->GetKind() != kind || group->IsEmpty())
                continue;
            // The poster images of videos go into a media group of their own,
            // written before the videos that show them.
            if (kind == kXEKKindAudio || kind == kXEKKindVideo)
                if (CXEKResourceClusterElement* element = group->EnsureElement())
                    if (CXEKResourceCluster* extra = element->ExtractVideoImages(images))
                        sorted.push_back(extra);
            if (CXEKResourceClusterElement* element = group->EnsureElement())
                element->SortItems();
            sorted.push_back(group);
        }
    }
    // Groups of no known kind and empty groups are dropped from the part.
    for (CXEKResourceCluster* group : *part.cluster)
        if (std::find(sorted.begin(), sorted.end(), group) == sorted.end())
            delete group;
    *part.cluster = std::move(sorted);
}

int CXEKResourcePartElement::WriteRes(IEosStream* stream, int32_t profile, int32_t version)
{
    CXEKResourcePart& part = Owner();
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &part.GetPartName()));
    if (writer == nullptr)
        return kWriteNoWriter;
    XMLWriterSettings settings;
    if (writer->WriteDeclaration(&settings) != EngineResult::kOk)
        return kWriteDeclaration;
    if (writer->StartElement(L"Res") != EngineResult::kOk)
        return kWriteResStart;
    CWideString baseLoc = part.folder;
    writer->MakeRelative(baseLoc);
    const size_t length = baseLoc.GetLength();
    if (length > 0 && baseLoc.GetString()[length - 1] == L'/')
        baseLoc = baseLoc.Mid(0, static_cast<int>(length - 1));
    if (writer->StartAttribute(L"BaseLoc") != EngineResult::kOk || writer->WriteString(baseLoc) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return kWriteBaseLoc;
    writer->SetBaseFolder(baseLoc);
    SortClusters();
    if (part.cluster != nullptr) {
        for (CXEKResourceCluster* group : *part.cluster) {
            CXEKResourceClusterElement* element = group->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = element->Write(writer.get(), profile, version); result != EngineResult::kOk)
                return Propagate(result, kWriteCluster);
        }
    }
    if (writer->EndElement(L"Res") != EngineResult::kOk)
        return kWriteResEnd;
    return writer->Close() == EngineResult::kOk ? EngineResult::kOk : kWriteClose;
}

template <typename Edit>
int CXEKResourcePartElement::ForEachUnitElement(Edit edit)
{
    CXEKResourcePart& part = Owner();
    if (part.cluster == nullptr)
        return EngineResult::kOk;
    for (CXEKResourceCluster* group : *part.cluster) {
        if (group == nullptr || group->items == nullptr)
            continue;
        for (CXEKNode* item : *group->items) {
            auto* unit = dynamic_cast<CXEKGraphicUnit*>(item);
            if (unit == nullptr)
                continue;
            CXEKGraphicUnitElement* element = unit->EnsureUnitElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = edit(*element); result != EngineResult::kOk)
                return result;
        }
    }
    return EngineResult::kOk;
}

int CXEKResourcePartElement::ShiftGotos(int32_t first, int32_t offset, double factor)
{
    return ForEachUnitElement(
        [&](CXEKGraphicUnitElement& element) { return element.RemapGotos(first, offset, factor); });
}

int CXEKResourcePartElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    return ForEachUnitElement([&](CXEKGraphicUnitElement& element) { return element.RemoveGotosInRange(first, last); });
}

namespace {

// The reference through which an added image, audio or video unit keeps
// the file it brings along; null for other resources.
CXEKPartRef* FileOf(CXEKIdObject* resource)
{
    if (auto* audio = dynamic_cast<CXEKAudioUnit*>(resource))
        return &audio->file;
    if (auto* video = dynamic_cast<CXEKVideoUnit*>(resource))
        return &video->file;
    if (auto* image = dynamic_cast<CXEKImageUnit*>(resource))
        if (auto* file = dynamic_cast<CXEKImageFile*>(image->data.file))
            return &file->path;
    return nullptr;
}

// The content the reference holds in place of its stored part, written by
// the save; null when it holds none.
const CXEKPartRefData* ReplacementOf(CXEKPartRef* file)
{
    const auto* data = file != nullptr ? static_cast<const CXEKPartRefData*>(file->GetExistingElement()) : nullptr;
    return data != nullptr && data->HoldsReplacement() ? data : nullptr;
}

} // namespace

int CXEKResourcePartElement::CopyPartAsStored(const CWideString& name, int32_t readSegment, int32_t targetSegment)
{
    CXEKDocContext* context = Owner().GetContext();
    if (context == nullptr)
        return EngineResult::kFailed;
    return context->CopyPartAsStored(name.GetString(), context->GetPartKey(readSegment, name.GetString(), readSegment),
                                     context->GetPartKeyIfActive(targetSegment, name.GetString(), targetSegment));
}

int CXEKResourcePartElement::CopyFileParts()
{
    CXEKResourcePart& part = Owner();
    CXEKDocContext* context = part.GetContext();
    std::vector<CWideString> files;
    part.m_units.ForEach([&](int32_t, CXEKIdObject* object) { XEKAppendResourceFilePaths(object, files); });
    // A file added since the last write is not in the source package: the
    // added files' writer stores it.
    std::vector<CWideString> added;
    for (CXEKIdObject* resource : m_modified)
        if (CXEKPartRef* file = FileOf(resource); ReplacementOf(file) != nullptr)
            added.push_back(file->GetPath());
    for (const CWideString& name : files) {
        if (std::find(added.begin(), added.end(), name) != added.end())
            continue;
        if (CopyPartAsStored(name, part.readSegment, part.targetSegment) == EngineResult::kOk)
            continue;
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        // Read with the key it is stored under, also while the save goes
        // into another package (where no key is in force for writing).
        const CXEKPartKey readKey = context->GetPartKey(part.readSegment, name.GetString(), part.readSegment);
        // A file that cannot be read fails the part: writing the part
        // without it would lose the resource's data in the new package.
        if (context->ReadPartData(name.GetString(), readKey, &bytes, &size, 1) != EngineResult::kOk)
            return kFileUnreadable;
        std::unique_ptr<uint8_t[]> owned(bytes);
        const CXEKPartKey writeKey =
            context->GetPartKeyIfActive(part.targetSegment, name.GetString(), part.targetSegment);
        if (const int result = context->WritePartFromBuffer(name.GetString(), owned.get(), size, writeKey,
                                                            kXEKFilterDeflate);
            result != EngineResult::kOk)
            return Propagate(result, kFileStore);
    }
    return EngineResult::kOk;
}

int CXEKResourcePartElement::WriteAddedFiles()
{
    CXEKResourcePart& part = Owner();
    CXEKDocContext* context = part.GetContext();
    const auto keyOf = [&](int32_t segment, const CWideString& name) {
        return context->GetPartKeyIfActive(segment, name.GetString(), segment);
    };
    // Font files first: a cluster that a font of this write fills must not
    // have its content replaced by the placeholder afterwards.
    for (CXEKIdObject* resource : m_modified) {
        const auto* fontFile = dynamic_cast<const CXEKFontFile*>(resource);
        if (fontFile == nullptr || fontFile->baseLoc.IsEmpty() || fontFile->pendingSubset)
            continue;
        static const uint8_t kPlaceholder = 0;
        if (const int result = context->WritePartFromBuffer(fontFile->baseLoc.GetString(), &kPlaceholder, 1,
                                                            keyOf(part.targetSegment, fontFile->baseLoc),
                                                            kXEKFilterNone);
            result != EngineResult::kOk)
            return Propagate(result, kAddedPlaceholder);
    }
    for (CXEKIdObject* resource : m_modified) {
        if (auto* font = dynamic_cast<CXEKFont*>(resource)) {
            XEKFontNameRecord* record = font->embeddedFont;
            if (record == nullptr)
                continue;
            int result = EngineResult::kOk;
            if (!record->fontFile.IsEmpty()) {
                const uint8_t* program = nullptr;
                int32_t size = 0;
                result = font->LoadFontProgram(&program, &size);
                if (result == EngineResult::kOk)
                    result = context->WritePartFromBuffer(record->fontFile.GetString(), program, size,
                                                          keyOf(part.targetSegment, record->fontFile),
                                                          kXEKFilterDeflate);
                // A copy into a new package leaves the book's own save to do.
                if (result == EngineResult::kOk && !context->HasTargetPackage())
                    record->programDirty = false;
            } else if (record->cluster != nullptr && record->cluster->IsModified()) {
                result = record->cluster->SavePart();
            }
            if (result != EngineResult::kOk)
                return Propagate(result, kAddedFontProgram);
        } else if (CXEKPartRef* file = FileOf(resource); file != nullptr && !file->GetPath().IsEmpty()) {
            CXEKPartRefData* data = file->EnsureElement();
            if (data == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = data->WritePart(keyOf(part.readSegment, file->GetPath()),
                                                   keyOf(part.targetSegment, file->GetPath()));
                result != EngineResult::kOk)
                return Propagate(result, kAddedFile);
        }
    }
    return EngineResult::kOk;
}

int CXEKResourcePartElement::HandAddedFilesTo(CXEKResourcePart& copy) const
{
    CXEKResourcePartElement* target = copy.EnsureElement();
    if (target == nullptr)
        return EngineResult::kOutOfMemory;
    for (CXEKIdObject* resource : m_modified) {
        CXEKIdObject* twin = copy.FindResource(resource->id, resource->GetKind());
        if (twin == nullptr)
            continue;
        if (auto* font = dynamic_cast<CXEKFont*>(resource)) {
            // Only a program replaced in memory is missing from the package:
            // a stored one the copy takes along from there.
            const XEKFontNameRecord* record = font->embeddedFont;
            auto* twinFont = dynamic_cast<CXEKFont*>(twin);
            if (record == nullptr || !record->programDirty || !record->programData || record->programSize <= 0 ||
                record->fontFile.IsEmpty() || twinFont == nullptr || twinFont->embeddedFont == nullptr)
                continue;
            const auto size = static_cast<size_t>(record->programSize);
            std::unique_ptr<uint8_t[]> program(new (std::nothrow) uint8_t[size]);
            if (!program)
                return EngineResult::kOutOfMemory;
            std::copy_n(record->programData.get(), size, program.get());
            twinFont->embeddedFont->programData = std::move(program);
            twinFont->embeddedFont->programSize = record->programSize;
            twinFont->embeddedFont->programDirty = true;
        } else if (const CXEKPartRefData* data = ReplacementOf(FileOf(resource))) {
            CXEKPartRef* twinFile = FileOf(twin);
            if (twinFile == nullptr)
                continue;
            CXEKPartRefData* twinData = twinFile->EnsureElement();
            if (twinData == nullptr)
                return EngineResult::kOutOfMemory;
            const int result = !data->GetSourcePath().IsEmpty() ? twinData->SetPath(data->GetSourcePath())
                                                                : twinData->SetData(&data->GetData());
            if (result != EngineResult::kOk)
                return result;
        } else {
            continue;
        }
        if (const int result = target->AddModifiedResource(twin); result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

int CXEKResourcePartElement::WritePart(int32_t format, int32_t version)
{
    CXEKResourcePart& part = Owner();
    CXEKDocContext* context = part.GetContext();
    if (context == nullptr || context->GetSourcePackage() == nullptr || context->GetTargetPackage() == nullptr)
        return kPartNoPackage;
    const bool writeAll = context->GetWriteAll();
    // New keys (a password changed) mean every part and every file it
    // brings along is enciphered again: left alone they would stay under
    // a key the saved security part no longer gives.
    const bool rewrite = writeAll || context->GetSecurityChanged() != 0;
    const bool changed = m_state.touched != 0 || m_state.modified != 0;
    // A part that did not change goes over as it is stored, and so do its
    // files.
    if (!changed && rewrite && CopyPartAsStored(part.GetPartName(), part.readSegment, part.targetSegment) == EngineResult::kOk) {
        if (const int result = CopyFileParts(); result != EngineResult::kOk)
            return result;
    } else if (changed || rewrite) {
        IEosStream* made = nullptr;
        int result = CreateStream(&made, 3, nullptr, 0);
        if (result != EngineResult::kOk || made == nullptr)
            return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kPartNoStream);
        XEKStreamPtr stream(made);
        if ((result = WriteRes(stream.get(), context->GetProfile(), version)) != EngineResult::kOk)
            return result;
        const CXEKPartKey key =
            context->GetPartKeyIfActive(part.targetSegment, part.GetPartName().GetString(), part.targetSegment);
        result = context->WritePartFromStream(part.GetPartName().GetString(), stream.get(), key,
                                              context->GetXmlPartFilter(format));
        if (result != EngineResult::kOk)
            return Propagate(result, kPartStore);
        if (rewrite && (result = CopyFileParts()) != EngineResult::kOk)
            return result;
    }
    if (const int result = WriteAddedFiles(); result != EngineResult::kOk)
        return result;
    // Written into a new package, the book itself is not saved: what it was
    // given and what it dropped stay pending for its own save.
    if (context->HasTargetPackage())
        return EngineResult::kOk;
    if (!writeAll)
        for (const CWideString& name : m_partsToDelete)
            context->GetSourcePackage()->RemovePart(name);
    m_partsToDelete.clear();
    m_modified.clear();
    ClearModified();
    return EngineResult::kOk;
}
