/*
 * Edits and saves the metadata held by the owning CXEKDocInfo; the code here works on the owner's
 * fields and adds only a modified flag. A setter changes those fields and then marks the change,
 * and one that fails returns before the mark. A cover is also a part in a package, so replacing or
 * removing one concerns both the stored path and the target package. Write puts the fields out in
 * a fixed order, some of them depending on the format version, and CopyParts carries the cover and
 * metadata parts to another package.
 */
#include "Engine/VELM/Document/DocInfo.h"

#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kDocInfoElementFile = EngineResult::LocationFile::kXEKDocInfoWrite;
constexpr int kCoverBadData = Location(kDocInfoElementFile, 181);
constexpr int kCoverName = Location(kDocInfoElementFile, 188);
constexpr int kCoverWrite = Location(kDocInfoElementFile, 190);
constexpr int kWriteDocID = Location(kDocInfoElementFile, 260);
constexpr int kWriteTitle = Location(kDocInfoElementFile, 264);
constexpr int kWriteAuthor = Location(kDocInfoElementFile, 266);
constexpr int kWriteSubject = Location(kDocInfoElementFile, 268);
constexpr int kWriteKeywords = Location(kDocInfoElementFile, 270);
constexpr int kWriteCreatorStart = Location(kDocInfoElementFile, 275);
constexpr int kWriteCreatorEnd = Location(kDocInfoElementFile, 277);
constexpr int kWriteModDate = Location(kDocInfoElementFile, 281);
constexpr int kWriteModifierStart = Location(kDocInfoElementFile, 286);
constexpr int kWriteModifierEnd = Location(kDocInfoElementFile, 288);
constexpr int kWriteDocType = Location(kDocInfoElementFile, 292);
constexpr int kWriteCover = Location(kDocInfoElementFile, 297);
constexpr int kWriteCustomInfo = Location(kDocInfoElementFile, 307);
constexpr int kWriteMetadata = Location(kDocInfoElementFile, 317);
// The first of four consecutive codes: WriteRecord adds the field's index, so a failed ModDate,
// index 1 in a modifier record, is reported with kModifierFields + 1.
constexpr int kCreatorFields = Location(kDocInfoElementFile, 41);
constexpr int kModifierFields = Location(kDocInfoElementFile, 61);
// CopyPart uses this code when the size cannot be read and the next one up when the transfer
// itself fails.
constexpr int kCopyCover = Location(kDocInfoElementFile, 349);
constexpr int kCopyMetadata = Location(kDocInfoElementFile, 365);

int WriteDocInfoElementText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return Propagate(WriteTextElement(writer, name, text), location);
}

// A creator or modifier record: the first three fields always, the ID only
// when there is one; each field its own location after first.
int WriteRecord(CXMLWriter& writer, const wchar_t* element, const wchar_t* const names[4],
                const CWideString* const fields[4], int first, int start, int end)
{
    int result = Propagate(writer.StartElement(element), start);
    for (int i = 0; i < 4 && result == EngineResult::kOk; ++i)
        if (i < 3 || !fields[i]->IsEmpty())
            result = WriteDocInfoElementText(writer, names[i], *fields[i], first + i);
    if (result == EngineResult::kOk)
        result = Propagate(writer.EndElement(element), end);
    return result;
}

// A null text clears its field, so a record replaces all four fields and is not merged with the
// old ones.
void Copy(const XEKStringRecord4& record, CWideString* const fields[4])
{
    for (int i = 0; i < 4; ++i)
        *fields[i] = record.text[i] != nullptr ? CWideString(record.text[i]) : CWideString();
}

// The path as the writer writes it: relative to its folder when under it.
CWideString Relative(CXMLWriter& writer, const CWideString& path)
{
    // MakeRelative changes its argument, so it gets a copy; the stored path must stay absolute for
    // GetCover and CopyParts.
    CWideString out = path;
    writer.MakeRelative(out);
    return out;
}

int CopyPart(CVPKPackage* source, CVPKPackage* target, const CWideString& path, int location)
{
    // An empty path, or one that is not of kind 2 in the source, counts as nothing to copy and not
    // as an error, so CopyParts can go on to the next part.
    if (path.IsEmpty() || source->GetPathKind(path) != 2)
        return EngineResult::kOk;
    int64_t size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer made
    // to fit.
    if (source->ReadPart(path, nullptr, &size, 0, nullptr) != EngineResult::kOk || size < 0)
        return location;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (buffer == nullptr)
        return EngineResult::kOutOfMemory;
    int result = source->ReadPart(path, buffer.get(), &size, 0, nullptr);
    if (result == EngineResult::kOk)
        result = target->WritePartFromBuffer(path, buffer.get(), size, nullptr, 0, false);
    return Propagate(result, location + 1);
}

} // namespace

void CXEKDocInfoElement::SetModified()
{
    // IsModified reads this flag, while the base class is told separately; ClearModified resets
    // only the flag.
    m_modified = 1;
    CXEKElement::SetModified();
}

void* CXEKDocInfoElement::QueryInterface(int id)
{
    if (id == IXEKDocInfoEditor::kInterfaceID)
        return static_cast<IXEKDocInfoEditor*>(this);
    return Info().QueryInterface(id);
}

int CXEKDocInfoElement::Set(CWideString& field, const wchar_t* text)
{
    // Null and empty text both store an empty string: after SetTitle(nullptr), GetTitle returns
    // null and Write leaves out the Title element.
    field = text != nullptr ? CWideString(text) : CWideString();
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::RegenerateDocId()
{
    // Unlike a save with saveAs set, this replaces the stored identifier, so later plain saves
    // write the new one.
    Info().docID = XEKNewDocID();
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::SetCreatorInfo(const XEKStringRecord4& record)
{
    CXEKDocInfo& info = Info();
    if (info.creatorInfo == nullptr) {
        // The record is made on first use and reused after that. If memory runs out the pointer
        // stays null and nothing is marked as modified.
        info.creatorInfo = new (std::nothrow) CXEKCreatorInfo();
        if (info.creatorInfo == nullptr)
            return EngineResult::kOutOfMemory;
        info.creatorInfo->SetParent(&info);
    }
    CWideString* const fields[4] = {&info.creatorInfo->creator, &info.creatorInfo->creationDate,
                                    &info.creatorInfo->version, &info.creatorInfo->creatorID};
    Copy(record, fields);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::RemoveCreatorInfo()
{
    delete Info().creatorInfo;
    // The pointer must be null after the delete, because the owner's destructor deletes it too,
    // and GetCreatorInfo and Write test it for presence.
    Info().creatorInfo = nullptr;
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::SetModifierInfo(const XEKStringRecord4& record)
{
    CXEKDocInfo& info = Info();
    if (info.modifierInfo == nullptr) {
        info.modifierInfo = new (std::nothrow) CXEKModifierInfo();
        if (info.modifierInfo == nullptr)
            return EngineResult::kOutOfMemory;
        info.modifierInfo->SetParent(&info);
    }
    // The order must match GetModifierInfo and the names in Write. This modDate belongs to the
    // record and is separate from the one SetModDate sets.
    CWideString* const fields[4] = {&info.modifierInfo->modifier, &info.modifierInfo->modDate,
                                    &info.modifierInfo->version, &info.modifierInfo->modifierID};
    Copy(record, fields);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::RemoveModifierInfo()
{
    delete Info().modifierInfo;
    Info().modifierInfo = nullptr;
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::SetCover(const XEKFileData& data)
{
    CXEKDocInfo& info = Info();
    CXEKDocContext* context = info.GetContext();
    // These checks come before anything is written, so a refused call leaves both the cover path
    // and the package as they were.
    if (context == nullptr || data.size == 0 || data.data == nullptr || context->GetPartNamer() == nullptr)
        return kCoverBadData;
    CWideString name;
    if (context->GetPartNamer()->NewCoverPartName(CWideString(L"/"), CWideString(data.fileType), name) !=
        EngineResult::kOk)
        return kCoverName;
    const int written =
        context->WritePartFromBuffer(name.GetString(), data.data, data.size, CXEKPartKey(), kXEKFilterDeflate);
    if (written != EngineResult::kOk)
        return Propagate(written, kCoverWrite);
    // Only now that the new cover is stored does the old one go.
    const CWideString old = info.cover;
    info.cover = name;
    // If the namer gave the same name again, the old path now holds the new cover and must not be
    // removed. Without a target package the removal is skipped.
    if (!old.IsEmpty() && old != name)
        if (CVPKPackage* target = context->GetTargetPackage(); target != nullptr && target->GetPathKind(old) == 2)
            target->RemovePart(old);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::RemoveCover()
{
    CXEKDocInfo& info = Info();
    CXEKDocContext* context = info.GetContext();
    // The part is removed first because its path is read from info.cover, which is cleared below.
    // Without a context or target package only the path is cleared.
    if (!info.cover.IsEmpty() && context != nullptr)
        if (CVPKPackage* target = context->GetTargetPackage(); target != nullptr && target->GetPathKind(info.cover) == 2)
            target->RemovePart(info.cover);
    info.cover.Clear();
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::SetCustomInfo(int index, const XEKCustomItem& item)
{
    CXEKDocInfo& info = Info();
    if (index < 0 || index >= info.GetCustomInfoCount())
        return EngineResult::kInvalidArgument;
    XEKStringPairRecord& slot = (*info.customInfo)[static_cast<size_t>(index)];
    slot.itemName = item.itemName != nullptr ? CWideString(item.itemName) : CWideString();
    slot.itemValue = item.itemValue != nullptr ? CWideString(item.itemValue) : CWideString();
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::AddCustomInfo(const XEKCustomItem& item)
{
    CXEKDocInfo& info = Info();
    try {
        // The list is created with the first item. Both this allocation and the growth of the list
        // can throw, and the catch turns that into an error code; a list left empty that way still
        // counts as 0 items.
        if (info.customInfo == nullptr)
            info.customInfo = new std::vector<XEKStringPairRecord>();
        XEKStringPairRecord record;
        record.itemName = item.itemName != nullptr ? CWideString(item.itemName) : CWideString();
        record.itemValue = item.itemValue != nullptr ? CWideString(item.itemValue) : CWideString();
        info.customInfo->push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::RemoveCustomInfo(int index)
{
    CXEKDocInfo& info = Info();
    if (index < 0 || index >= info.GetCustomInfoCount())
        return EngineResult::kInvalidArgument;
    // Later items move down by one: removing index 1 of three makes the old index 2 the new index
    // 1. Removing the last item leaves an empty list, not a null pointer, and both count as 0.
    info.customInfo->erase(info.customInfo->begin() + index);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocInfoElement::Write(CXMLWriter* writer, int32_t version, int32_t, int saveAs)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKDocInfo& info = Info();
    // DocID is written even when it is empty, unlike the texts below. With saveAs the fresh ID
    // goes only to the output, so GetDocId still returns the old one.
    int result = WriteDocInfoElementText(*writer, L"DocID", saveAs != 0 ? XEKNewDocID() : info.docID, kWriteDocID);
    if (result != EngineResult::kOk)
        return result;
    m_modified = 0;
    const std::pair<const wchar_t*, const CWideString*> texts[] = {
        {L"Title", &info.title}, {L"Author", &info.author}, {L"Subject", &info.subject}, {L"Keywords", &info.keywords}};
    const int textCodes[] = {kWriteTitle, kWriteAuthor, kWriteSubject, kWriteKeywords};
    for (size_t i = 0; i < 4 && result == EngineResult::kOk; ++i)
        if (!texts[i].second->IsEmpty())
            result = WriteDocInfoElementText(*writer, texts[i].first, *texts[i].second, textCodes[i]);
    if (result == EngineResult::kOk && info.creatorInfo != nullptr) {
        static const wchar_t* const names[4] = {L"Creator", L"CreationDate", L"Version", L"CreatorID"};
        const CXEKCreatorInfo& c = *info.creatorInfo;
        const CWideString* const fields[4] = {&c.creator, &c.creationDate, &c.version, &c.creatorID};
        result = WriteRecord(*writer, L"CreatorInfo", names, fields, kCreatorFields, kWriteCreatorStart,
                             kWriteCreatorEnd);
    }
    // This test and the next exclude each other: below kXEKFormat12 the document's own ModDate is
    // written, and from kXEKFormat12 on a date goes out only inside ModifierInfo.
    if (result == EngineResult::kOk && version < kXEKFormat12 && !info.modDate.IsEmpty())
        result = WriteDocInfoElementText(*writer, L"ModDate", info.modDate, kWriteModDate);
    if (result == EngineResult::kOk && version >= kXEKFormat12 && info.modifierInfo != nullptr) {
        static const wchar_t* const names[4] = {L"Modifier", L"ModDate", L"Version", L"ModifierID"};
        const CXEKModifierInfo& m = *info.modifierInfo;
        const CWideString* const fields[4] = {&m.modifier, &m.modDate, &m.version, &m.modifierID};
        result = WriteRecord(*writer, L"ModifierInfo", names, fields, kModifierFields, kWriteModifierStart,
                             kWriteModifierEnd);
    }
    if (result == EngineResult::kOk && !info.docType.IsEmpty())
        result = WriteDocInfoElementText(*writer, L"DocType", info.docType, kWriteDocType);
    if (result == EngineResult::kOk && !info.cover.IsEmpty())
        result = WriteDocInfoElementText(*writer, L"Cover", Relative(*writer, info.cover), kWriteCover);
    // A save at exactly kXEKFormat10 leaves the custom items out; they stay in memory.
    if (result == EngineResult::kOk && version > kXEKFormat10 && info.customInfo != nullptr) {
        for (const XEKStringPairRecord& item : *info.customInfo) {
            // Unnamed items are skipped here but still counted by GetCustomInfoCount, so three
            // items with the second unnamed give two elements.
            if (item.itemName.IsEmpty())
                continue;
            // The chain stops at the first failing call and leaves its error in result. The steps
            // share one location, so that code does not tell which of them failed.
            if ((result = Propagate(writer->StartElement(L"CustomInfo"), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->StartAttribute(L"ItemName"), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->WriteString(item.itemName), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->EndAttribute(), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->StartAttribute(L"ItemValue"), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->WriteString(item.itemValue), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->EndAttribute(), kWriteCustomInfo)) != EngineResult::kOk ||
                (result = Propagate(writer->EndElement(L"CustomInfo"), kWriteCustomInfo)) != EngineResult::kOk)
                return result;
        }
    }
    if (result == EngineResult::kOk && !info.metadata.IsEmpty())
        result = WriteDocInfoElementText(*writer, L"Metadata", Relative(*writer, info.metadata), kWriteMetadata);
    return result;
}

int CXEKDocInfoElement::CopyParts(CVPKPackage* source, CVPKPackage* target)
{
    if (source == nullptr || target == nullptr)
        return EngineResult::kInvalidArgument;
    // A failure with the cover ends the call before the metadata part is tried; a cover that was
    // skipped gives kOk and does not stop it.
    const int result = CopyPart(source, target, Info().cover, kCopyCover);
    return result != EngineResult::kOk ? result : CopyPart(source, target, Info().metadata, kCopyMetadata);
}
