/*
 * Makes, loads, copies and saves one signature entry of the security part, together with the data
 * of its signature file. A new entry gets its values, data and time stamp from Init. A loaded one
 * must be attached to the security part first, because LoadSignatureFile resolves the file name
 * against the folder taken there. The companion element reads the entry twice: WriteEntry puts out
 * its XML, and SavePart stores the signature data as a package part. Init raises the element's
 * changed mark, which SavePart tests.
 */
#include "Engine/VELM/Security/SignatureEntry.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// A location code is built from the file's number and a place number. The places go in tens by
// method: 10 for Init, 20 for attaching, 30 for loading, 40 for WriteEntry and 50 for SavePart.
constexpr int kSignatureEntryFile = EngineResult::LocationFile::kXEKSignatureEntry;
constexpr int kInitNoData = Location(kSignatureEntryFile, 10);
constexpr int kInitNoTime = Location(kSignatureEntryFile, 11);
constexpr int kAttachNoPart = Location(kSignatureEntryFile, 20);
constexpr int kAttachNoContext = Location(kSignatureEntryFile, 21);
constexpr int kLoadNoData = Location(kSignatureEntryFile, 30);
constexpr int kSignatureEntryLoadNoSchema = Location(kSignatureEntryFile, 31);
constexpr int kSignatureEntryLoadFailed = Location(kSignatureEntryFile, 32);
constexpr int kSignatureEntryWriteID = Location(kSignatureEntryFile, 40);
constexpr int kSignatureEntryWriteType = Location(kSignatureEntryFile, 41);
constexpr int kWriteRevision = Location(kSignatureEntryFile, 42);
constexpr int kWriteTimeStamp = Location(kSignatureEntryFile, 43);
constexpr int kWriteFile = Location(kSignatureEntryFile, 44);
constexpr int kSignatureEntrySaveNoContext = Location(kSignatureEntryFile, 50);
constexpr int kSignatureEntrySaveNoStream = Location(kSignatureEntryFile, 51);
constexpr int kSaveWriteData = Location(kSignatureEntryFile, 52);
constexpr int kSignatureEntrySaveStore = Location(kSignatureEntryFile, 53);

// These codes are returned as they stand, without a location. kEmptySignatureFile and kNoData can
// come from WriteEntry as well as SavePart.
constexpr int kNoSignatureFile = 1191;
constexpr int kSignatureEntryNoForm = 22;
constexpr int kNoPart = 23;
constexpr int kSignatureEntryZeroID = 3030;
constexpr int kBadRevision = 3031;
constexpr int kNoTimeStamp = 3032;
constexpr int kEmptySignatureFile = 3038;
constexpr int kNoData = 3039;

// Set by tests while documents may sign on other threads.
std::atomic<XEKClock> g_clock{nullptr};

// Start, value and end are written in turn, stopping at the first failure. A null text means the
// value is read from number, so one of the two must be given. The shared location names the
// attribute, not the step.
int WriteSignatureEntryAttribute(CXMLWriter* writer, const wchar_t* name, const CWideString* text, const int32_t* number,
                   int location)
{
    int result = Propagate(writer->StartAttribute(name), location);
    if (result == EngineResult::kOk)
        result = Propagate(text != nullptr ? writer->WriteString(*text) : writer->WriteInt(*number), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer->EndAttribute(), location);
    return result;
}

} // namespace

void XEKSetSignatureClock(XEKClock clock) { g_clock.store(clock, std::memory_order_release); }

// The caller owns the result. Null also means that memory ran out, so callers cannot tell that
// from a type without data.
CXEKSignatureData* XEKCreateSignatureData(int32_t type, const CWideString& path, CXEKSignatureEntry* entry)
{
    if (type != CXEKSignatureEntry::kBinary)
        return nullptr;
    return new (std::nothrow) CXEKSignatureData(entry, path);
}

CXEKSignatureEntry::~CXEKSignatureEntry() { delete data; }

int CXEKSignatureEntry::SetTimeStampNow()
{
    // The clock is read once into a local, so a test that swaps it between the null check and the
    // call does no harm.
    const XEKClock clock = g_clock.load(std::memory_order_acquire);
    const std::time_t now = clock != nullptr ? clock() : std::time(nullptr);
    std::tm parts{};
    if (gmtime_r(&now, &parts) == nullptr)
        return EngineResult::kFailed;
    wchar_t text[64] = {};
    // tm_year counts from 1900 and tm_mon from 0, so January arrives as 0 and is written 01.
    std::swprintf(text, 64, L"%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    timeStamp = text;
    return EngineResult::kOk;
}

int CXEKSignatureEntry::Init(int32_t newType, int32_t newID, int32_t revision, const CWideString& file,
                             const CWideString& newFolder)
{
    if (revision < 1 || file.IsEmpty())
        return EngineResult::kInvalidArgument;
    type = newType;
    id = newID;
    revisionNumber = revision;
    folder = newFolder;
    signatureFile = file;
    CombinePath(signatureFile, folder);
    // The new data are made before the old are deleted, so a failure here leaves the entry's data
    // pointer valid. kStandard has no data and ends here as well.
    CXEKSignatureData* made = XEKCreateSignatureData(type, signatureFile, this);
    if (made == nullptr)
        return kInitNoData;
    delete data;
    data = made;
    if (SetTimeStampNow() != EngineResult::kOk)
        return kInitNoTime;
    if (CXEKSignatureEntryElement* element = EnsureElement())
        element->changed = 1;
    return EngineResult::kOk;
}

int CXEKSignatureEntry::AttachToSecurityPart(CXEKNode* part)
{
    auto* security = dynamic_cast<CXEKSecurityPart*>(part);
    if (security == nullptr)
        return kAttachNoPart;
    // Both checks come before SetParent, so a refused attach changes neither the parent nor the
    // folder.
    if (security->GetContext() == nullptr)
        return kAttachNoContext;
    SetParent(security);
    GetParentFolder(security->GetPartName(), folder);
    return EngineResult::kOk;
}

int CXEKSignatureEntry::LoadSignatureFile()
{
    if (signatureFile.IsEmpty()) {
        XEKReportModelError(this, kNoSignatureFile);
        return kNoSignatureFile;
    }
    // The combined path replaces the name that was read. SavePart later stores under this path,
    // and WriteEntry makes a copy of it relative again.
    CombinePath(signatureFile, folder);
    delete data;
    data = XEKCreateSignatureData(type, signatureFile, this);
    if (data == nullptr)
        return kLoadNoData;
    if (GetContext() == nullptr || GetContext()->GetSchemaSet() == nullptr)
        return kSignatureEntryLoadNoSchema;
    return Propagate(data->Load(GetContext(), signatureFile.GetString()), kSignatureEntryLoadFailed);
}

// The caller owns the copy. Until release the unique_ptr holds it, so a failed data copy destroys
// the half-made entry. The companion is not copied, so the changed mark is not carried over.
CXEKSignatureEntry* CXEKSignatureEntry::Clone() const
{
    std::unique_ptr<CXEKSignatureEntry> copy(new (std::nothrow) CXEKSignatureEntry());
    if (copy == nullptr)
        return nullptr;
    copy->SetParent(GetParent());
    copy->SetContext(GetContext());
    copy->id = id;
    copy->revisionNumber = revisionNumber;
    copy->type = type;
    copy->signatureFile = signatureFile;
    copy->folder = folder;
    copy->timeStamp = timeStamp;
    if (data != nullptr) {
        copy->data = data->Clone();
        if (copy->data == nullptr)
            return nullptr;
        copy->data->SetOwner(copy.get());
    }
    return copy.release();
}

// The cast is unchecked: the owner must be a CXEKSignatureEntry, as it is when EnsureElement makes
// the companion.
CXEKSignatureEntry& CXEKSignatureEntryElement::Entry() const { return *static_cast<CXEKSignatureEntry*>(m_owner); }

// The attributes go out before the SignatureFile element because XML takes them only in the start
// tag. Revision, time stamp and file are checked just before each is written, so a failure there
// leaves the earlier attributes in the writer.
int CXEKSignatureEntryElement::WriteEntry(CXMLWriter* writer, int, int32_t version)
{
    const CXEKSignatureEntry& entry = Entry();
    if (version < kXEKFormat11)
        return kSignatureEntryNoForm;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // The Type attribute is the data's type name, not the entry's type number, so there is nothing
    // to write without data.
    if (entry.data == nullptr)
        return kNoData;
    if (entry.id == 0)
        return kSignatureEntryZeroID;
    int result = WriteSignatureEntryAttribute(writer, L"ID", nullptr, &entry.id, kSignatureEntryWriteID);
    if (result != EngineResult::kOk)
        return result;
    const CWideString typeName(entry.data->GetTypeName());
    if ((result = WriteSignatureEntryAttribute(writer, L"Type", &typeName, nullptr, kSignatureEntryWriteType)) != EngineResult::kOk)
        return result;
    if (entry.revisionNumber < 1)
        return kBadRevision;
    if ((result = WriteSignatureEntryAttribute(writer, L"RevisionNumber", nullptr, &entry.revisionNumber, kWriteRevision)) !=
        EngineResult::kOk)
        return result;
    if (entry.timeStamp.IsEmpty())
        return kNoTimeStamp;
    if ((result = WriteSignatureEntryAttribute(writer, L"TimeStamp", &entry.timeStamp, nullptr, kWriteTimeStamp)) !=
        EngineResult::kOk)
        return result;
    if (entry.signatureFile.IsEmpty())
        return kEmptySignatureFile;
    // MakeRelative changes its argument, so it works on a copy and the entry keeps the full path.
    CWideString path = entry.signatureFile;
    writer->MakeRelative(path);
    if ((result = Propagate(writer->StartElement(L"SignatureFile"), kWriteFile)) != EngineResult::kOk ||
        (result = Propagate(writer->WriteString(path), kWriteFile)) != EngineResult::kOk)
        return result;
    return Propagate(writer->EndElement(L"SignatureFile"), kWriteFile);
}

int CXEKSignatureEntryElement::SavePart(int, int32_t version)
{
    const CXEKSignatureEntry& entry = Entry();
    if (version < kXEKFormat11)
        return kNoPart;
    CXEKDocContext* context = entry.GetContext();
    if (context == nullptr)
        return kSignatureEntrySaveNoContext;
    // This test comes before those on data and file name, so an unchanged entry that lacks them is
    // no error in a partial save.
    if (changed == 0 && !context->GetWriteAll())
        return EngineResult::kOk;
    if (entry.data == nullptr)
        return kNoData;
    if (entry.signatureFile.IsEmpty())
        return kEmptySignatureFile;
    IEosStream* made = nullptr;
    int result = CreateStream(&made, 3, nullptr, 0);
    // Success without a stream is turned into kFailed, so that it cannot be passed on as kOk.
    if (result != EngineResult::kOk || made == nullptr)
        return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kSignatureEntrySaveNoStream);
    XEKStreamPtr stream(made);
    // The data go into a stream of their own first, so the context is given nothing when writing
    // them fails.
    result = entry.data->Write(stream.get(), entry.signatureFile, entry.id);
    if (result != EngineResult::kOk)
        return Propagate(result, kSaveWriteData);
    result = context->WritePartFromStream(entry.signatureFile.GetString(), stream.get(), CXEKPartKey(), 2);
    if (result != EngineResult::kOk)
        return Propagate(result, kSignatureEntrySaveStore);
    // The mark falls only after the part is stored. With a target package it stays up, so a later
    // save writes the part again.
    if (!context->HasTargetPackage())
        changed = 0;
    return EngineResult::kOk;
}
