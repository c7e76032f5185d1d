// The document's signatures as the reading kit asks for them: the parts a
// signature covers and their digest, the revision a signature was made in
// and the document as that revision saved it, the stored value and the
// check against a caller's public key.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/Crypto/IDigestHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Security/SignatureEntry.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// These codes tell a caller which check stopped a call, so a code taken for two unrelated failures
// would lose that. Where two lines share one, they report the same condition: kDigestPart, for
// example, serves both ways of reading a part's bytes.
constexpr int kDocSignaturesFile = EngineResult::LocationFile::kXEKDoc;
constexpr int kValueNoBytes = Location(kDocSignaturesFile, 379);
constexpr int kVerifyDigestName = Location(kDocSignaturesFile, 416);
constexpr int kVerifyNoHandler = Location(kDocSignaturesFile, 418);
constexpr int kVerifyDigestSize = Location(kDocSignaturesFile, 421);
constexpr int kVerifyDigest = Location(kDocSignaturesFile, 426);
constexpr int kVerifyFailed = Location(kDocSignaturesFile, 429);
constexpr int kDigestNoPackage = Location(kDocSignaturesFile, 447);
constexpr int kDigestPartList = Location(kDocSignaturesFile, 453);
constexpr int kDigestNoParts = Location(kDocSignaturesFile, 454);
constexpr int kDigestPrefix = Location(kDocSignaturesFile, 465);
constexpr int kDigestPartSize = Location(kDocSignaturesFile, 484);
constexpr int kDigestPartEmpty = Location(kDocSignaturesFile, 488);
constexpr int kDigestPartRead = Location(kDocSignaturesFile, 491);
constexpr int kDigestPartShort = Location(kDocSignaturesFile, 493);
constexpr int kDigestPart = Location(kDocSignaturesFile, 494);
constexpr int kDigestWhole = Location(kDocSignaturesFile, 504);
constexpr int kPartsTemplate = Location(kDocSignaturesFile, 561);
constexpr int kPartsPageTable = Location(kDocSignaturesFile, 570);
constexpr int kPartsPage = Location(kDocSignaturesFile, 579);
constexpr int kInfoPrepare = Location(kDocSignaturesFile, 835);
constexpr int kInfoNothingPrepared = Location(kDocSignaturesFile, 837);
constexpr int kInfoValue = Location(kDocSignaturesFile, 862);
constexpr int kInfoValueKind = Location(kDocSignaturesFile, 870);
constexpr int kVerifyPrepare = Location(kDocSignaturesFile, 926);
constexpr int kVerifyNothingPrepared = Location(kDocSignaturesFile, 930);
constexpr int kVerifyNoKey = Location(kDocSignaturesFile, 937);
constexpr int kVerifyEntry = Location(kDocSignaturesFile, 938);
constexpr int kNextNoSecurity = Location(kDocSignaturesFile, 958);
constexpr int kNextWalk = Location(kDocSignaturesFile, 960);
constexpr int kNextSeq = Location(kDocSignaturesFile, 961);
constexpr int kCheckNoSecurity = Location(kDocSignaturesFile, 978);
constexpr int kCheckNoEntry = Location(kDocSignaturesFile, 979);
constexpr int kCheckNoSignature = Location(kDocSignaturesFile, 990);
constexpr int kCheckNoTrack = Location(kDocSignaturesFile, 993);
constexpr int kCheckNoSeq = Location(kDocSignaturesFile, 995);
constexpr int kCheckNoFile = Location(kDocSignaturesFile, 1009);
constexpr int kCheckNoClone = Location(kDocSignaturesFile, 1011);
constexpr int kCheckNoDoc = Location(kDocSignaturesFile, 1013);
constexpr int kCheckOpen = Location(kDocSignaturesFile, 1014);
constexpr int kCheckOpenedNothing = Location(kDocSignaturesFile, 1015);
constexpr int kLatestNoFile = Location(kDocSignaturesFile, 1043);
constexpr int kSeqNoFile = Location(kDocSignaturesFile, 1063);
constexpr int kSeqNoEntry = Location(kDocSignaturesFile, 1064);
constexpr int kSeqNone = Location(kDocSignaturesFile, 1075);

// The value 1 plays three roles here: a signature entry's type, the kind written into a handed-out
// record, and the first argument of ReleaseBuffer when such a record is given back.
constexpr int kSignatureValue = 1;
constexpr int kSignatureOtherType = 2;
// The request code that hands out a part's bytes as they are stored.
constexpr uint8_t kStoredBytes = 0;

// The parts of a page: its own part and its resource parts. A page not yet
// loaded is read for its head only, which names its resource parts.
int AppendPageParts(CXEKPage& page, std::vector<CWideString>& paths)
{
    // LoadHead changes what the page holds, not necessarily its level, which is why the level is
    // asked again below before its resource paths are taken as resolved.
    if (page.GetLevel() < 1) {
        const int read = page.LoadHead();
        if (read != EngineResult::kOk)
            return read;
    }
    // The vector may throw std::bad_alloc here. Nothing in this function catches it;
    // CollectPartPaths does, and turns it into kOutOfMemory.
    paths.push_back(page.GetPath());
    if (page.pageRes == nullptr)
        return EngineResult::kOk;
    // A page brought to a level holds its resource paths resolved already;
    // a head holds them as its part writes them.
    if (page.GetLevel() >= 1) {
        // Resolved paths go in as they are. Combining them with the page's folder again would name
        // other parts.
        paths.insert(paths.end(), page.pageRes->begin(), page.pageRes->end());
        return EngineResult::kOk;
    }
    // Resource paths in a head are relative to the folder of the page's own part, so that folder
    // is worked out once and joined to the paths in turn.
    CWideString folder;
    GetParentFolder(page.GetPath(), folder);
    // The loop variable is a copy on purpose: CombinePath rewrites it in place, and the page's own
    // list has to stay as its part wrote it.
    for (CWideString path : *page.pageRes) {
        CombinePath(path, folder);
        paths.push_back(path);
    }
    return EngineResult::kOk;
}

} // namespace

// What one signature query holds while it runs: the entry, and for a
// signature of an older revision the package as that revision saved it with
// the document opened in it.
struct XEKSignatureCheck {
    // Copying is deleted because the state owns its clone: two copies would close and delete the
    // same file twice.
    XEKSignatureCheck() = default;
    ~XEKSignatureCheck() { Release(); }
    XEKSignatureCheck(const XEKSignatureCheck&) = delete;
    XEKSignatureCheck& operator=(const XEKSignatureCheck&) = delete;

    // Puts the state back to empty, so it can be called again or on a state that was never filled.
    // PrepareSignatureCheck uses it before a new query and after a failed one, and the destructor
    // uses it at the end of a query.
    void Release()
    {
        // The order matters: the opened document belongs to the clone, so it is closed first, then
        // the clone is closed, and then deleted. With no clone there is nothing to free, because
        // the other pointers are borrowed.
        if (clone != nullptr) {
            if (opened != nullptr)
                clone->CloseDocument(opened);
            clone->Close();
            delete clone;
        }
        clone = nullptr;
        opened = nullptr;
        examined = nullptr;
        entry = nullptr;
        signatureID = 0;
    }

    // Together with entry and examined this tells whether the state already answers a query for
    // the same signature.
    int32_t signatureID = 0;
    // Borrowed from the security part of the document that was asked, even when an older revision
    // is examined. It is not freed here.
    CXEKSignatureEntry* entry = nullptr;
    // Owned. Stays null when the signature belongs to the current revision.
    IXEKVELMFile* clone = nullptr;
    // Opened through clone and closed through it. It is valid no longer than the clone is.
    IXEKDoc* opened = nullptr;
    // The document whose parts get digested: either the document that was asked, or the object
    // behind opened. Not owned, so Release just clears it.
    CXEKDoc* examined = nullptr;
};

// Gathers paths in the order the document holds them, with repeats and possibly empty names left
// in; ComputeDocumentDigest sorts the list and removes both. On failure the vector may be partly
// filled and should be dropped.
int CXEKDoc::CollectPartPaths(std::vector<CWideString>& paths)
{
    EnsurePageList();
    try {
        paths.push_back(m_rootPath);
        if (!forms.IsEmpty())
            paths.push_back(forms);
        if (!structureRoot.IsEmpty())
            paths.push_back(structureRoot);
        if (!customTags.IsEmpty())
            paths.push_back(customTags);
        if (m_resources != nullptr)
            m_resources->CollectPartPaths(paths);
        // Extension data parts count as covered content, so changing the bytes of one changes the
        // document digest. Null entries and entries without a path are passed over.
        if (extension != nullptr && extension->extPart != nullptr)
            for (const CXEKExtension* part : *extension->extPart)
                if (part != nullptr && !part->data.GetPath().IsEmpty())
                    paths.push_back(part->data.GetPath());
        if (commonData != nullptr && commonData->templatePage != nullptr) {
            for (const CXEKTemplatePage* entry : *commonData->templatePage) {
                if (entry == nullptr || entry->baseLoc.IsEmpty())
                    continue;
                // A template page has no place in the page table, so a temporary page object with
                // number 0 is built from its location just to learn its parts.
                CXEKPage page(this, 0, entry->baseLoc.GetString());
                const int result = AppendPageParts(page, paths);
                if (result != EngineResult::kOk)
                    return Propagate(result, kPartsTemplate);
            }
        }
        // Held to the end of the walk, since the loop reads m_pageTable and the page objects it
        // points to. Callers that hold m_lock, such as VerifyEntry, therefore take m_lock first
        // and this mutex second; taking them the other way round elsewhere could deadlock.
        const std::lock_guard<std::mutex> hold(m_cacheMutex);
        // Pages are numbered from 1 and both tables keep a slot 0, so a document of 3 pages needs
        // 4 entries in each. Any other size is refused here, before the loop indexes the tables.
        if (m_pageCount > 0 &&
            (m_pagePaths.size() != size_t(m_pageCount) + 1 || m_pageTable.size() != size_t(m_pageCount) + 1))
            return kPartsPageTable;
        for (uint32_t i = 1; i <= m_pageCount; ++i) {
            CXEKPage* loaded = m_pageTable[i].page;
            int result = EngineResult::kOk;
            // A page already in the table is used as it stands, which spares reading its part
            // again. For the rest a temporary page is built from the path and dropped after its
            // parts are listed, so the table is not filled by a digest.
            if (loaded != nullptr) {
                result = AppendPageParts(*loaded, paths);
            } else {
                const CWideString* path = GetPagePath(i);
                // A missing path becomes an empty string, so the page object is not built from a
                // null pointer.
                CXEKPage page(this, i, path != nullptr ? path->GetString() : L"");
                result = AppendPageParts(page, paths);
            }
            if (result != EngineResult::kOk)
                return Propagate(result, kPartsPage);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Computes a digest of digests: the prefix as UTF-8, followed by the digest of each named part in
// sorted path order, is itself digested into out. With a 20-byte prefix, three parts and a 32-byte
// digest, the last step runs over 20 + 3 * 32 = 116 bytes. The size passed in must be the
// handler's digest length, as VerifyEntry arranges.
int CXEKDoc::ComputeDocumentDigest(IDigestHandler* handler, uint8_t* out, int size, const CWideString& prefix)
{
    if (handler == nullptr || out == nullptr || size < 1)
        return EngineResult::kInvalidArgument;
    CVPKPackage* package = m_file != nullptr ? m_file->GetPackage() : nullptr;
    if (package == nullptr)
        return kDigestNoPackage;
    std::vector<CWideString> paths;
    int result = CollectPartPaths(paths);
    if (result != EngineResult::kOk)
        return Propagate(result, kDigestPartList);
    // The names are put in order through pointers: a sort of the strings
    // themselves copies every name it moves.
    std::vector<const CWideString*> order;
    // Reserving here is what lets the push_back loop below stand outside the try block: it adds
    // exactly paths.size() pointers and so never has to grow. The pointers refer into paths, which
    // must not change from here on.
    try {
        order.reserve(paths.size());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (const CWideString& path : paths)
        order.push_back(&path);
    // The result must not depend on the order in which parts were collected, so the order is fixed
    // by name. A different comparison would give a different digest and make existing signatures
    // fail.
    std::sort(order.begin(), order.end(), [](const CWideString* a, const CWideString* b) { return *a < *b; });
    // A part used by several pages, such as a shared resource part, is counted once. std::unique
    // drops equal neighbours, so this has to follow the sort.
    order.erase(
        std::unique(order.begin(), order.end(), [](const CWideString* a, const CWideString* b) { return *a == *b; }),
        order.end());
    if (order.empty())
        return kDigestNoParts;
    char* utf8 = nullptr;
    const int prefixLength = WideToUTF8Alloc(&utf8, prefix.GetString(), prefix.GetLength());
    // Takes over the converted text at once, so the early returns below free it.
    const std::unique_ptr<char[]> ownedPrefix(utf8);
    // A prefix that gives no bytes ends the call; a digest is not made from the parts alone.
    if (prefixLength < 1)
        return kDigestPrefix;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> bytes;
    // One try block covers all growth of the two buffers. The bytes vector is reused from part to
    // part, so its storage is not allocated anew for parts that fit.
    try {
        buffer.reserve(static_cast<size_t>(prefixLength) + order.size() * static_cast<size_t>(size));
        buffer.assign(utf8, utf8 + prefixLength);
        for (const CWideString* name : order) {
            const CWideString& path = *name;
            // After the duplicates are gone at most one empty name is left. It names no part, so
            // it adds nothing to the buffer.
            if (path.IsEmpty())
                continue;
            // Most parts are one block of a saved section, read from the
            // package's open stream; the others through a part stream.
            result = package->ReadStoredBlock(path, bytes);
            if (result == EngineResult::kOk) {
                // Digest takes its length as an int, so a part above INT32_MAX bytes is refused
                // before the cast could change its size. An empty part is refused too.
                if (bytes.empty() || bytes.size() > INT32_MAX)
                    return kDigestPartEmpty;
                if (handler->Digest(bytes.data(), static_cast<int>(bytes.size()), out, size) < 1)
                    return kDigestPart;
                // out serves as scratch space for the part digests and is overwritten on the next
                // turn, so its bytes are copied away now. For the same reason out holds no usable
                // result when the function fails.
                buffer.insert(buffer.end(), out, out + size);
                continue;
            }
            // kFailed means the block could not be had this way and the part stream should be
            // tried. Other codes, such as running out of memory, are real failures and end the
            // call.
            if (result != EngineResult::kFailed)
                return result;
            VPKPartRequest request{kStoredBytes, nullptr};
            int64_t stored = 0;
            // This first call passes no buffer and asks just for the stored size; the second call
            // below fetches the bytes into a buffer of that size.
            result = package->ReadPart(path, nullptr, &stored, 0, &request);
            if (result != EngineResult::kOk)
                return Propagate(result, kDigestPartSize);
            // Checked before the resize, so a negative or oversized count never reaches the
            // allocation.
            if (stored < 1 || stored > INT32_MAX)
                return kDigestPartEmpty;
            bytes.resize(static_cast<size_t>(stored));
            int64_t got = stored;
            // The request is set up afresh, so the second read asks for stored bytes whatever the
            // first read left in it.
            request = VPKPartRequest{kStoredBytes, nullptr};
            result = package->ReadPart(path, bytes.data(), &got, 0, &request);
            if (result != EngineResult::kOk)
                return Propagate(result, kDigestPartRead);
            // A read that succeeds but brings fewer bytes than announced would otherwise digest
            // leftover zeros or old bytes from the reused vector.
            if (got != stored)
                return kDigestPartShort;
            if (handler->Digest(bytes.data(), static_cast<int>(got), out, size) < 1)
                return kDigestPart;
            buffer.insert(buffer.end(), out, out + size);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // The joined buffer meets the same int limit as a single part. This call writes the final
    // value over the last part digest in out.
    if (buffer.size() > INT32_MAX ||
        handler->Digest(buffer.data(), static_cast<int>(buffer.size()), out, size) < 1)
        return kDigestWhole;
    return EngineResult::kOk;
}

// Gives the highest revision number known for the document. A document without revision records
// reports 0 with kOk, so callers must read 0 as no revision, not as a failure.
int CXEKDoc::GetLatestRevision(int32_t* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = 0;
    if (m_file == nullptr)
        return kLatestNoFile;
    if (m_file->GetPackageRoot() == nullptr)
        return EngineResult::kOutOfMemory;
    if (m_entry != nullptr && m_entry->revision != nullptr)
        *out = m_entry->revision->GetMaxRevisionNumber();
    return EngineResult::kOk;
}

// Finds the revision this package was opened at from its number of sections. Missing package,
// entry or revision records leave 0 and still return kOk, which is why PrepareSignatureCheck can
// ignore the return value and compare the number.
int CXEKDoc::GetCurrentRevision(int32_t* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = 0;
    CVPKPackage* package = m_file != nullptr ? m_file->GetPackage() : nullptr;
    if (package != nullptr && m_entry != nullptr && m_entry->revision != nullptr)
        *out = m_entry->revision->FindRevisionNumber(package->GetSectionCount());
    return EngineResult::kOk;
}

// Turns a revision number into the section sequence number that IXEKVELMFile::Clone takes.
// Sequence numbers start at 1, so a lookup giving less is reported as kSeqNone.
int CXEKDoc::GetPhysicalSeqOfRevision(int32_t revision, int32_t* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = 0;
    if (m_file == nullptr)
        return kSeqNoFile;
    if (m_entry == nullptr || m_entry->docInfo == nullptr)
        return kSeqNoEntry;
    if (m_entry->revision != nullptr)
        *out = m_entry->revision->FindPhysicalSeqNumber(revision);
    return *out < 1 ? kSeqNone : EngineResult::kOk;
}

// Finds the signature entry and the document it should be checked against. If the signature was
// made in the current revision, that is this document; otherwise the file is cloned at the older
// revision and the same document is opened in it. On success entry and examined are both set; on
// failure the state is empty.
int CXEKDoc::PrepareSignatureCheck(int32_t signatureID, const wchar_t* password, XEKSignatureCheck& state)
{
    const CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    if (security == nullptr)
        return kCheckNoSecurity;
    if (m_entry == nullptr || m_entry->docInfo == nullptr)
        return kCheckNoEntry;
    // A state already prepared for this signature is kept, which avoids cloning and opening the
    // older revision a second time.
    if (state.entry != nullptr && state.examined != nullptr && state.signatureID == signatureID)
        return EngineResult::kOk;
    state.Release();
    CXEKSignatureEntry* entry = security->FindSignature(signatureID);
    if (entry == nullptr || entry->data == nullptr)
        return kCheckNoSignature;
    if (m_entry->revision == nullptr)
        return kCheckNoTrack;
    // Looked up even for a signature of the current revision, so a revision number without a
    // section fails here in both cases.
    const int32_t seq = m_entry->revision->FindPhysicalSeqNumber(entry->revisionNumber);
    if (seq < 1)
        return kCheckNoSeq;
    state.entry = entry;
    state.signatureID = signatureID;
    int32_t current = 0;
    GetCurrentRevision(&current);
    // For example, with the package at revision 3, a signature of revision 3 is checked on this
    // object, while one of revision 2 goes on to the clone made at that revision's sequence
    // number.
    if (current == entry->revisionNumber) {
        state.examined = this;
        return EngineResult::kOk;
    }
    // Each step of the chain below runs only when the ones before it succeeded, and the branches
    // with an empty body are failures whose code is already in result. This gives the failures a
    // single exit, where Release closes whatever was opened so far.
    int result = EngineResult::kOk;
    int index = -1;
    if (m_file == nullptr)
        result = kCheckNoFile;
    else if ((state.clone = m_file->Clone(seq)) == nullptr)
        result = kCheckNoClone;
    else if ((result = Propagate(state.clone->FindDocIndex(m_entry->docInfo->docID.GetString(), &index),
                                 kCheckNoDoc)) != EngineResult::kOk) {
    } else if ((result = Propagate(state.clone->OpenDocument(&state.opened, index, password), kCheckOpen)) !=
               EngineResult::kOk) {
    } else if (state.opened == nullptr ||
               (state.examined = static_cast<CXEKDoc*>(state.opened->QueryInterface(kXEKInterfaceObject))) == nullptr) {
        // Covers both an open that succeeds without giving a document and a document that does not
        // hand out its implementation object.
        result = kCheckOpenedNothing;
    }
    if (result != EngineResult::kOk)
        state.Release();
    return result;
}

// Runs on the examined document, which may be the one inside a clone, while the entry comes from
// the document that was asked. The parts digested are thus those of the signed revision, and the
// read lock taken is that of the examined document.
int CXEKDoc::VerifyEntry(const CXEKSignatureEntry& entry, const XEKVerifyParams& certificate)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (entry.data == nullptr)
        return EngineResult::kInvalidArgument;
    // The digest method comes from the signature itself, because the digest has to be recomputed
    // the way it was made.
    CWideString name;
    if (entry.data->GetDigestMethodName(name) != EngineResult::kOk)
        return kVerifyDigestName;
    const std::unique_ptr<IDigestHandler> handler(CreateDigestHandler(name));
    if (handler == nullptr)
        return kVerifyNoHandler;
    // The handler's length sizes the vector and tells ComputeDocumentDigest how many bytes to take
    // per part, so zero or less has to stop here.
    const int size = handler->GetDigestLength();
    if (size <= 0)
        return kVerifyDigestSize;
    std::vector<uint8_t> digest(static_cast<size_t>(size));
    // The entry's time stamp is the prefix, so it is covered as well: changing the stamp changes
    // the digest even when no part has changed.
    int result = ComputeDocumentDigest(handler.get(), digest.data(), size, entry.timeStamp);
    if (result != EngineResult::kOk)
        return Propagate(result, kVerifyDigest);
    return Propagate(entry.data->Verify(certificate, digest.data(), size), kVerifyFailed);
}

// Decodes the stored Base64 text into a new record that the caller owns; the text "AQID" gives a
// record of size 3. Expects a non-null out, which GetSignatureInfo ensures by returning earlier
// when no value is wanted.
int CXEKDoc::GetSignatureValue(const CXEKSignatureEntry& entry, XEKSignatureValue** out)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (entry.data == nullptr)
        return EngineResult::kInvalidArgument;
    // An empty value leaves text null, skips the decoding and ends as kValueNoBytes, the same
    // result as text that decodes to nothing.
    const char* text = entry.data->signatureValue.IsEmpty() ? nullptr : entry.data->signatureValue.GetMultiByte(1);
    unsigned char* bytes = nullptr;
    int length = 0;
    if (text != nullptr)
        CBase64Codec().Decode(text, static_cast<int>(std::char_traits<char>::length(text)), &bytes, &length);
    // Owns the decoded bytes until the record takes them over below, so a failed allocation of the
    // record does not leak them.
    std::unique_ptr<unsigned char[]> owned(bytes);
    if (bytes == nullptr || length < 1)
        return kValueNoBytes;
    auto record = std::unique_ptr<XEKSignatureValue>(new (std::nothrow) XEKSignatureValue());
    if (record == nullptr)
        return EngineResult::kOutOfMemory;
    record->kind = kSignatureValue;
    // From here the record answers for the bytes, and whoever releases the record must release
    // them too.
    record->data = owned.release();
    record->size = length;
    *out = record.release();
    return EngineResult::kOk;
}

// Each output pointer may be null. PrepareSignatureCheck runs in any case, so asking just for the
// type of an older signature still clones the file and needs the right password.
int CXEKDoc::GetSignatureInfo(int32_t* type, XEKSignatureValue** value, int32_t* revision, CWideString* timeStamp,
                              int32_t signatureID, const wchar_t* password)
{
    // Cleared before anything can fail, so a caller may look at *value after an error without
    // finding an old pointer.
    if (value != nullptr)
        *value = nullptr;
    XEKSignatureCheck state;
    const int prepared = PrepareSignatureCheck(signatureID, password, state);
    if (prepared != EngineResult::kOk)
        return Propagate(prepared, kInfoPrepare);
    if (state.entry == nullptr || state.examined == nullptr)
        return kInfoNothingPrepared;
    // The outputs are filled before the type is judged. For type 2 the caller gets kNotSupported,
    // yet still has the revision, time stamp and type.
    if (revision != nullptr)
        *revision = state.entry->revisionNumber;
    if (timeStamp != nullptr)
        *timeStamp = state.entry->timeStamp;
    if (type != nullptr)
        *type = state.entry->type;
    if (state.entry->type == kSignatureOtherType)
        return EngineResult::kNotSupported;
    if (state.entry->type != kSignatureValue)
        return EngineResult::kInvalidArgument;
    if (value == nullptr)
        return EngineResult::kOk;
    // The value is read from the entry under the examined document's lock. The record does not
    // point into the state, so it outlives the clone that goes away on return.
    const int result = state.examined->GetSignatureValue(*state.entry, value);
    if (result != EngineResult::kOk)
        return Propagate(result, kInfoValue);
    if ((*value)->kind < 1 || (*value)->kind > 2) {
        // The record is already the caller's at this point, so it has to be released and the
        // pointer cleared before the error is returned.
        ReleaseBuffer(kSignatureValue, *value);
        *value = nullptr;
        return kInfoValueKind;
    }
    return EngineResult::kOk;
}

// Recomputes the digest over the signed revision and checks it against the key in certificate. The
// signature is prepared before type and key are judged, so an unknown ID is reported ahead of a
// wrong type or a missing key. The state's destructor closes the clone on every return.
int CXEKDoc::VerifySignature(int type, const XEKVerifyParams* certificate, int32_t signatureID,
                             const wchar_t* password)
{
    if (certificate == nullptr)
        return EngineResult::kInvalidArgument;
    XEKSignatureCheck state;
    const int prepared = PrepareSignatureCheck(signatureID, password, state);
    if (prepared != EngineResult::kOk)
        return Propagate(prepared, kVerifyPrepare);
    if (state.entry == nullptr)
        return kVerifyNothingPrepared;
    if (type == kSignatureOtherType)
        return state.examined != nullptr ? EngineResult::kNotSupported : kVerifyNothingPrepared;
    if (type != kSignatureValue)
        return EngineResult::kInvalidArgument;
    if (certificate->keyFormat == 0)
        return kVerifyNoKey;
    // examined is set whenever PrepareSignatureCheck returns kOk, so it can be followed here
    // without another test.
    return Propagate(state.examined->VerifyEntry(*state.entry, *certificate), kVerifyEntry);
}

// One step of a walk: the ID handed out can be passed back as after to reach the following
// signature. Each output may be null.
int CXEKDoc::GetNextSignature(int32_t after, int32_t* signatureID, int32_t* revision, int32_t* physicalSeq)
{
    // Results are gathered in locals and written once at the end, so outputs are set on failure as
    // well and a caller does not read stale numbers.
    int32_t id = 0;
    int32_t rev = 0;
    int32_t seq = 0;
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    int result = EngineResult::kOk;
    if (security == nullptr) {
        result = kNextNoSecurity;
    } else {
        int32_t entryType = 0;
        result = Propagate(security->NextSignature(after, &id, &entryType), kNextWalk);
        const CXEKSignatureEntry* entry = result == EngineResult::kOk ? security->FindSignature(id) : nullptr;
        if (result == EngineResult::kOk && entry == nullptr)
            result = kNextWalk;
        if (result == EngineResult::kOk) {
            rev = entry->revisionNumber;
            result = Propagate(GetPhysicalSeqOfRevision(rev, &seq), kNextSeq);
        }
    }
    // A signature whose revision has no sequence number counts as a failure as a whole, so its ID
    // and revision are taken back to 0.
    if (result != EngineResult::kOk) {
        id = 0;
        rev = 0;
    }
    if (signatureID != nullptr)
        *signatureID = id;
    if (revision != nullptr)
        *revision = rev;
    if (physicalSeq != nullptr)
        *physicalSeq = seq;
    return result;
}
