/*
 * Turns the package root into XML and carries out the edits on it: adding a document, attaching a
 * security part, appending a revision. Edits change the CXEKPackageRoot tree and mark the root
 * element modified. SavePart checks that mark, lets Write build the XML in a temporary stream and
 * stores the stream in the package only when the writing succeeded. Write goes through the
 * documents in order and leaves the inside of each DocBody to the entry's element, which hands the
 * DocInfo on to the metadata's element. Failing steps are reported through location codes.
 */
#include "Engine/VELM/Document/PackageRoot.h"

#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Package/VPKFilterChain.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Location joins this file's number with a position number, one for each step below, so that two
// failures of the same writer call can be told apart. A new step needs a position that is not
// taken yet.
constexpr int kPackageRootElementFile = EngineResult::LocationFile::kXEKPackageRootWrite;
constexpr int kPairBelowOne = Location(kPackageRootElementFile, 43);
constexpr int kWriteTrackEmpty = Location(kPackageRootElementFile, 56);
constexpr int kWritePairStart = Location(kPackageRootElementFile, 60);
constexpr int kWritePairSeq = Location(kPackageRootElementFile, 63);
constexpr int kWritePairRevision = Location(kPackageRootElementFile, 64);
constexpr int kWritePairEnd = Location(kPackageRootElementFile, 66);
constexpr int kDocRootEmpty = Location(kPackageRootElementFile, 77);
constexpr int kDocRootDocID = Location(kPackageRootElementFile, 84);
constexpr int kWriteSecDescription = Location(kPackageRootElementFile, 102);
constexpr int kWriteNoDocInfo = Location(kPackageRootElementFile, 106);
constexpr int kWriteDocInfoStart = Location(kPackageRootElementFile, 108);
constexpr int kWriteDocInfoBody = Location(kPackageRootElementFile, 109);
constexpr int kWriteDocInfoEnd = Location(kPackageRootElementFile, 110);
constexpr int kWriteDocRoot = Location(kPackageRootElementFile, 117);
constexpr int kInsertDocRoot = Location(kPackageRootElementFile, 133);
constexpr int kPackageRootElementSaveStream = Location(kPackageRootElementFile, 209);
constexpr int kSaveAsWrite = Location(kPackageRootElementFile, 213);
constexpr int kPackageRootElementSaveWrite = Location(kPackageRootElementFile, 215);
constexpr int kPackageRootElementSaveStore = Location(kPackageRootElementFile, 222);
constexpr int kWriteDeclaration = Location(kPackageRootElementFile, 243);
constexpr int kWriteMainStart = Location(kPackageRootElementFile, 244);
constexpr int kWriteVersion = Location(kPackageRootElementFile, 264);
constexpr int kWriteModelNotVPK = Location(kPackageRootElementFile, 276);
constexpr int kWriteModel = Location(kPackageRootElementFile, 278);
constexpr int kWriteProfile11 = Location(kPackageRootElementFile, 290);
constexpr int kWriteProfile = Location(kPackageRootElementFile, 300);
constexpr int kWriteNoDocuments = Location(kPackageRootElementFile, 303);
constexpr int kWriteTrackStart = Location(kPackageRootElementFile, 313);
constexpr int kWriteTrackBody = Location(kPackageRootElementFile, 314);
constexpr int kWriteTrackEnd = Location(kPackageRootElementFile, 315);
constexpr int kWriteBodyStart = Location(kPackageRootElementFile, 319);
constexpr int kWriteBodyContent = Location(kPackageRootElementFile, 320);
constexpr int kWriteBodyEnd = Location(kPackageRootElementFile, 321);
constexpr int kWriteMainEnd = Location(kPackageRootElementFile, 324);
constexpr int kWriteFinish = Location(kPackageRootElementFile, 325);

// Write returns these codes bare, not built by Location; SavePart still passes them through
// Propagate.
constexpr int kPackageRootElementNoWriter = 3998;
constexpr int kBadVersion = 3002;
constexpr int kBadProfile = 3001;
constexpr int kMissingDocRoot = 1182; // the diagnostics code of a DocBody without DocRoot

// Used twice: as the name the XML writer is created with and as the part name the finished stream
// is stored under.
const CWideString kMainPath(L"/__main.xml");

int WritePackageRootElementText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return Propagate(WriteTextElement(writer, name, text), location);
}

// The three writer calls share one location, so a failure names the attribute and not the call. It
// must run before the open element gets text or a child, because XML allows attributes only in the
// start tag.
int WritePackageRootElementAttribute(CXMLWriter& writer, const wchar_t* name, const CWideString& value, int location)
{
    int result = Propagate(writer.StartAttribute(name), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer.WriteString(value), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer.EndAttribute(), location);
    return result;
}

int WritePackageRootElementIntAttribute(CXMLWriter& writer, const wchar_t* name, int32_t value, int location)
{
    int result = Propagate(writer.StartAttribute(name), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer.WriteInt(value), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer.EndAttribute(), location);
    return result;
}

// A part path as "/__main.xml" names it: without its leading slash.
CWideString FromRoot(const CWideString& path)
{
    // "/Doc_0/Document.xml" becomes "Doc_0/Document.xml". A path without the slash and an empty
    // path come back unchanged, and no more than one slash is removed.
    CWideString out = path;
    if (!out.IsEmpty() && out[0] == L'/')
        out.Delete(0, 1);
    return out;
}

// An empty track is an error here and not an empty element: FinishLoad rejects a track without
// pairs, so one written that way could not be read back.
int WriteTrack(CXMLWriter& writer, const CXEKDocRevision& track)
{
    if (track.docRevision == nullptr || track.docRevision->empty())
        return kWriteTrackEmpty;
    for (const XEKRevisionPair& pair : *track.docRevision) {
        int result = Propagate(writer.StartElement(L"DocRevision"), kWritePairStart);
        if (result == EngineResult::kOk)
            result = WritePackageRootElementIntAttribute(writer, L"PhysicalSeqNumber", pair.physicalSeqNumber, kWritePairSeq);
        if (result == EngineResult::kOk)
            result = WritePackageRootElementIntAttribute(writer, L"RevisionNumber", pair.revisionNumber, kWritePairRevision);
        if (result == EngineResult::kOk)
            result = Propagate(writer.EndElement(L"DocRevision"), kWritePairEnd);
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

} // namespace

// Keeps both numbers at 1 or more, which lets the lookups of CXEKDocRevision use 0 for "not
// found". The pair list is created with the first pair. Only the track's own element is marked
// modified; the caller has to mark the root, as AddRevision does.
int CXEKDocRevisionElement::AddPair(const XEKRevisionPair& pair)
{
    if (pair.physicalSeqNumber < 1 || pair.revisionNumber < 1)
        return kPairBelowOne;
    auto& track = *static_cast<CXEKDocRevision*>(m_owner);
    try {
        if (track.docRevision == nullptr)
            track.docRevision = new std::vector<XEKRevisionPair>();
        track.docRevision->push_back(pair);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

// An existing DocInfo is left alone, so changing the path of a document keeps its DocID.
// InsertDocument relies on the other case, where a new entry gets its metadata here.
int CXEKDocEntryElement::SetDocRoot(const CWideString& path)
{
    if (path.IsEmpty())
        return kDocRootEmpty;
    auto& entry = *static_cast<CXEKDocEntry*>(m_owner);
    entry.docRoot = path;
    if (entry.docInfo == nullptr) {
        // The unique_ptr holds the metadata until its DocID exists. A failure on the way destroys
        // it, and the entry never receives a DocInfo without an ID from here.
        auto info = std::unique_ptr<CXEKDocInfo>(new (std::nothrow) CXEKDocInfo());
        if (info == nullptr)
            return EngineResult::kOutOfMemory;
        info->SetParent(&entry);
        CXEKDocInfoElement* element = info->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (element->RegenerateDocId() != EngineResult::kOk)
            return kDocRootDocID;
        entry.docInfo = info.release();
    }
    SetModified();
    return EngineResult::kOk;
}

// Writes the children in a fixed order: SecDescription if there is one, DocInfo, then DocRoot. The
// caller has already opened the DocBody element and closes it afterwards.
int CXEKDocEntryElement::Write(CXMLWriter* writer, int32_t version, int32_t profile, int saveAs)
{
    const auto& entry = *static_cast<CXEKDocEntry*>(m_owner);
    int result = EngineResult::kOk;
    // A copy of a document with passwords keeps its security part and its
    // DocID, which salts the password entries: without either the copy's
    // enciphered parts could never be read again.
    const CXEKSecurityPart* security = entry.securityPart;
    // An edit copy holds the pending security settings and decides in place of the stored part.
    // Only a part the entry already holds is considered; nothing here loads it.
    if (security != nullptr && security->GetEditCopy() != nullptr)
        security = security->GetEditCopy();
    // With saveAs 1 and security type 1, saveAs drops to 0 for this entry: SecDescription is
    // written and the metadata is written as in an ordinary save. With any other type saveAs stays
    // 1 and SecDescription is left out.
    const bool keepIdentity = saveAs != 0 && security != nullptr && security->GetSecurityType() == 1;
    if (keepIdentity)
        saveAs = 0;
    if (saveAs == 0 && !entry.secDescription.IsEmpty() &&
        (result = WritePackageRootElementText(*writer, L"SecDescription", FromRoot(entry.secDescription), kWriteSecDescription)) !=
            EngineResult::kOk)
        return result;
    if (entry.docInfo == nullptr)
        return kWriteNoDocInfo;
    CXEKDocInfoElement* info = entry.docInfo->EnsureElement();
    if (info == nullptr)
        return EngineResult::kOutOfMemory;
    if ((result = Propagate(writer->StartElement(L"DocInfo"), kWriteDocInfoStart)) != EngineResult::kOk ||
        (result = Propagate(info->Write(writer, version, profile, saveAs), kWriteDocInfoBody)) !=
            EngineResult::kOk ||
        (result = Propagate(writer->EndElement(L"DocInfo"), kWriteDocInfoEnd)) != EngineResult::kOk)
        return result;
    // Both paths are mandatory parts of the entry's state in different ways: an empty
    // secDescription just omits its element, while an empty docRoot fails the whole write.
    if (entry.docRoot.IsEmpty())
        return kMissingDocRoot;
    return WritePackageRootElementText(*writer, L"DocRoot", FromRoot(entry.docRoot), kWriteDocRoot);
}

// The XML declaration and the root's start tag are written before version, model and profile are
// checked, so a refused call leaves unfinished XML in the stream. The caller must discard the
// stream on any result other than kOk, as SavePart does.
int CXEKPackageRootElement::Write(IEosStream* stream, int32_t version, int32_t profile, int saveAs)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &kMainPath));
    if (writer == nullptr)
        return kPackageRootElementNoWriter;
    const CXEKPackageRoot& root = Root();
    int result = Propagate(writer->WriteDeclaration(nullptr), kWriteDeclaration);
    if (result == EngineResult::kOk)
        result = Propagate(writer->StartElement(L"__main"), kWriteMainStart);
    if (result != EngineResult::kOk)
        return result;
    // Just three versions have a text: 0x101 gives "1.1", while 0x103 gives null and ends in
    // kBadVersion.
    const wchar_t* versionText = version == 0x100 ? L"1.0" : version == 0x101 ? L"1.1" : version == 0x102 ? L"1.2"
                                                                                                        : nullptr;
    if (versionText == nullptr)
        return kBadVersion;
    if ((result = WritePackageRootElementAttribute(*writer, L"Version", CWideString(versionText), kWriteVersion)) != EngineResult::kOk)
        return result;
    if (root.physicalModel != 1)
        return kWriteModelNotVPK;
    if ((result = WritePackageRootElementAttribute(*writer, L"PhysicalModel", CWideString(L"VPK"), kWriteModel)) != EngineResult::kOk)
        return result;
    // Profile 8 needs version 0x101 or later: with 0x100 it returns kWriteProfile11, with 0x101 it
    // writes "VELM_M". Profiles 1 and 16 go with each accepted version, and another number, such
    // as 2, returns kBadProfile.
    const wchar_t* profileText = nullptr;
    if (profile == 1)
        profileText = L"VELM_A";
    else if (profile == 16)
        profileText = L"VELM_Full";
    else if (profile == 8 && version < 0x101)
        return kWriteProfile11;
    else if (profile == 8)
        profileText = L"VELM_M";
    else
        return kBadProfile;
    if ((result = WritePackageRootElementAttribute(*writer, L"SubsetType", CWideString(profileText), kWriteProfile)) !=
        EngineResult::kOk)
        return result;
    if (root.GetDocCount() == 0)
        return kWriteNoDocuments;
    for (CXEKDocEntry* entry : *root.docBody) {
        // The track goes out before its DocBody because a loading entry takes the last track read
        // ahead of it. Save-as drops the track, even for a document that keeps its DocID.
        if (entry->revision != nullptr && saveAs == 0) {
            if ((result = Propagate(writer->StartElement(L"RevisionTrack"), kWriteTrackStart)) != EngineResult::kOk ||
                (result = Propagate(WriteTrack(*writer, *entry->revision), kWriteTrackBody)) != EngineResult::kOk ||
                (result = Propagate(writer->EndElement(L"RevisionTrack"), kWriteTrackEnd)) != EngineResult::kOk)
                return result;
        }
        CXEKDocEntryElement* element = entry->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = Propagate(writer->StartElement(L"DocBody"), kWriteBodyStart)) != EngineResult::kOk ||
            (result = Propagate(element->Write(writer.get(), version, profile, saveAs), kWriteBodyContent)) !=
                EngineResult::kOk ||
            (result = Propagate(writer->EndElement(L"DocBody"), kWriteBodyEnd)) != EngineResult::kOk)
            return result;
    }
    if ((result = Propagate(writer->EndElement(L"__main"), kWriteMainEnd)) != EngineResult::kOk)
        return result;
    return Propagate(writer->Close(), kWriteFinish);
}

// An ordinary save ignores the version and profile arguments and uses the root's own version and
// subsetType; the arguments count only for save-as. An unmodified root is skipped unless this is a
// save-as, which always writes because the target package needs its own root part.
int CXEKPackageRootElement::SavePart(CVPKPackage* package, int saveAs, int32_t version, int32_t profile)
{
    if (package == nullptr)
        return EngineResult::kInvalidArgument;
    if (!IsModified() && saveAs == 0) {
        ClearModified();
        return EngineResult::kOk;
    }
    IEosStream* made = nullptr;
    int result = CreateStream(&made, 3, nullptr, 0);
    if (result != EngineResult::kOk || made == nullptr)
        return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kPackageRootElementSaveStream);
    // From here the smart pointer owns the stream, so the early returns below need no cleanup.
    XEKStreamPtr stream(made);
    if (saveAs == 0)
        result = Propagate(Write(stream.get(), Root().version, Root().subsetType, 0), kPackageRootElementSaveWrite);
    else
        result = Propagate(Write(stream.get(), version, profile, 1), kSaveAsWrite);
    if (result != EngineResult::kOk)
        return result;
    VPKFilterSpec filter{};
    filter.code = kXEKFilterDeflate;
    result = package->WritePartFromStream(kMainPath, stream.get(), &filter, 1, false);
    if (result != EngineResult::kOk)
        return Propagate(result, kPackageRootElementSaveStore);
    // After a save-as the mark stays as it was, so pending edits are still written by the next
    // ordinary save. The mark is cleared only once the part has been stored.
    if (saveAs == 0)
        ClearModified();
    return EngineResult::kOk;
}

// An index equal to the count appends: with two documents 0, 1 and 2 are accepted and 3 is
// refused. An empty path is refused by SetDocRoot, and the new entry is then destroyed.
int CXEKPackageRootElement::InsertDocument(int index, const CWideString& docRootPath)
{
    CXEKPackageRoot& root = Root();
    if (index < 0 || index > root.GetDocCount())
        return EngineResult::kInvalidArgument;
    auto entry = std::unique_ptr<CXEKDocEntry>(new (std::nothrow) CXEKDocEntry());
    if (entry == nullptr)
        return EngineResult::kOutOfMemory;
    entry->SetParent(&root);
    CXEKDocEntryElement* element = entry->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = Propagate(element->SetDocRoot(docRootPath), kInsertDocRoot);
    if (result != EngineResult::kOk)
        return result;
    try {
        if (root.docBody == nullptr)
            root.docBody = new std::vector<CXEKDocEntry*>();
        root.docBody->insert(root.docBody->begin() + index, entry.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // Ownership passes to docBody only after the insert has succeeded. Releasing earlier would
    // leak the entry if the vector could not grow.
    entry.release();
    SetModified();
    return EngineResult::kOk;
}

// On kOk the entry owns the part. On failure nothing has been taken over, and the part still
// belongs to the caller.
int CXEKPackageRootElement::SetSecurityPart(int n, CXEKSecurityPart* part)
{
    CXEKDocEntry* entry = Root().GetDocEntry(n);
    if (part == nullptr || entry == nullptr)
        return EngineResult::kFailed;
    CXEKDocEntryElement* element = entry->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // Setting the part the entry already holds must not delete it, since its name is read right
    // below. The call then just refreshes the path.
    if (entry->securityPart != part)
        delete entry->securityPart;
    entry->securityPart = part;
    entry->secDescription = part->GetPartName();
    element->SetModified();
    // The root's mark is the one SavePart tests; marking the entry's element alone is not relied
    // on here.
    SetModified();
    return EngineResult::kOk;
}

// The revision number is one above the largest so far: a new track starts at 1, and a track with
// 1, 2 and 5 continues with 6. Physical sequence numbers below 1 are refused by AddPair.
int CXEKPackageRootElement::AddRevision(int n, int32_t physicalSeqNumber)
{
    CXEKDocEntry* entry = Root().GetDocEntry(n);
    if (entry == nullptr)
        return EngineResult::kFailed;
    if (entry->revision == nullptr) {
        entry->revision = new (std::nothrow) CXEKDocRevision();
        if (entry->revision == nullptr)
            return EngineResult::kOutOfMemory;
        entry->revision->SetParent(entry);
    }
    CXEKDocRevisionElement* element = entry->revision->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    const int result =
        element->AddPair(XEKRevisionPair{physicalSeqNumber, entry->revision->GetMaxRevisionNumber() + 1});
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}
