/*
 * Opens a package from a path or a stream, reads its main part and hands out the documents listed
 * there by index. Open, OpenStream and Clone all go through OpenPackage, which sets up a context
 * and the package, opens the container and parses the main part twice: first the header, for the
 * version and subset type, then the whole with a schema from the context. A document gets a
 * context of its own over the shared package and stays in its slot of m_documents until
 * CloseDocument or Close. CheckDocument loads a separate copy just to collect diagnostics.
 */
#include "Engine/VELM/Document/VELMFile.h"

#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Binding/StreamAdapters.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Binding/XEKStream.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kVELMFileFile = EngineResult::LocationFile::kXEKVELMFile;
// The failing steps have codes of their own, so an answer tells where the work stopped. Results
// wrapped by Propagate are compared with kOk afterwards, so the wrapping has to leave kOk as it
// is.
constexpr int kXmlHelper = Location(kVELMFileFile, 93);
constexpr int kMakePackage = Location(kVELMFileFile, 94);
constexpr int kSetPackage = Location(kVELMFileFile, 95);
constexpr int kOpenPath = Location(kVELMFileFile, 117);
constexpr int kOpenStreamMode0 = Location(kVELMFileFile, 138);
constexpr int kOpenStreamMode1 = Location(kVELMFileFile, 140);
constexpr int kNothingToOpen = Location(kVELMFileFile, 152);
constexpr int kContainerPath = Location(kVELMFileFile, 163);
constexpr int kContainerPathReadOnly = Location(kVELMFileFile, 165);
constexpr int kContainerStream = Location(kVELMFileFile, 170);
constexpr int kContainerStreamReadOnly = Location(kVELMFileFile, 172);
constexpr int kHeader = Location(kVELMFileFile, 176);
constexpr int kVELMFileNoHeader = Location(kVELMFileFile, 177);
constexpr int kRoot = Location(kVELMFileFile, 183);
constexpr int kVELMFileNoRoot = Location(kVELMFileFile, 184);
constexpr int kOpenDocNoRoot = Location(kVELMFileFile, 569);
constexpr int kOpenDocBadIndex = Location(kVELMFileFile, 570);
constexpr int kOpenDocNoSlot = Location(kVELMFileFile, 573);
constexpr int kOpenDocLoad = Location(kVELMFileFile, 614);
constexpr int kCheckNoRoot = Location(kVELMFileFile, 842);
constexpr int kCheckBadIndex = Location(kVELMFileFile, 844);
constexpr int kRootNoContext = Location(kVELMFileFile, 915);
constexpr int kRootHeaderParse = Location(kVELMFileFile, 922);
constexpr int kRootParse = Location(kVELMFileFile, 931);
constexpr int kWorkFolder = Location(kVELMFileFile, 971);
constexpr int kCreatePackage = Location(kVELMFileFile, 979);

// LoadRoot answers these two plain numbers when the header parsed well but its version or its
// subset type is zero.
constexpr int kVersionZero = 20;
constexpr int kProfileZero = 21;
constexpr int kDocRootFailed = 1180; // "Failed to parse Document root."

const wchar_t kMainPart[] = L"/__main.xml";


} // namespace

CXEKVELMFile::CXEKVELMFile(const CWideString& resourceFolder, const CWideString& workingFolder,
                           const CWideString& thirdFolder)
    : m_resourceFolder(resourceFolder), m_workingFolder(workingFolder), m_thirdFolder(thirdFolder)
{
    CRWLock::Create(&m_lock);
}

CXEKVELMFile::~CXEKVELMFile()
{
    // Close runs while the members are still alive, because the package holds a callback into this
    // object and the documents were given a pointer to it.
    Close();
    CRWLock::Destroy(&m_lock);
}

void* CXEKVELMFile::QueryInterface(int id)
{
    // The caller gets a void pointer and must cast it back to exactly the type its id names. The
    // casts below matter because a base class may lie at another address than the whole object.
    // The editor element is obtained when it is asked for, and an unknown id gives null.
    if (id == kXEKInterfaceObject)
        return this;
    if (id == kInterfaceID)
        return static_cast<IXEKVELMFile*>(this);
    if (id == IXEKPackageEditor::kInterfaceID) {
        CXEKVELMFileElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKPackageEditor*>(element) : nullptr;
    }
    return nullptr;
}

int CXEKVELMFile::Open(const wchar_t* path, int sectionCount)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    Close();
    // The previous package is closed by now, so a null or empty path still ends with nothing open.
    if (path == nullptr || *path == 0)
        return EngineResult::kInvalidArgument;
    m_path = path;
    const int result = Propagate(OpenPackage(sectionCount, 0), kOpenPath);
    if (result != EngineResult::kOk)
        Close();
    return result;
}

int CXEKVELMFile::OpenStream(IXEKStream* stream, int sectionCount)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    Close();
    // Close leaves m_path as it was. Without this, OpenPackage and Clone, which prefer a path to a
    // stream, would go back to the old file.
    m_path.Clear();
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    m_streamAdapter = new (std::nothrow) CXEKCallerStream(stream);
    if (m_streamAdapter == nullptr)
        return EngineResult::kOutOfMemory;
    m_ownsStreamAdapter = 1;
    // mode is 0 when Open(0) answers non-zero and 1 otherwise. OpenPackage hands it on when
    // sectionCount is zero or less; with a positive count it does nothing but pick the error code
    // here.
    const int mode = stream->Open(0) != 0 ? 0 : 1;
    const int result = Propagate(OpenPackage(sectionCount, mode), mode == 0 ? kOpenStreamMode0 : kOpenStreamMode1);
    if (result != EngineResult::kOk)
        Close();
    return result;
}

IXEKVELMFile* CXEKVELMFile::Clone(int sectionCount)
{
    // The copy opens the source again with a package, context and root of its own, and starts with
    // no documents open. Since m_path outlives Close, a file opened by path can still be cloned
    // after closing, while one opened from a stream cannot.
    if (m_path.IsEmpty() && m_streamAdapter == nullptr)
        return nullptr;
    auto copy = std::unique_ptr<CXEKVELMFile>(
        new (std::nothrow) CXEKVELMFile(m_resourceFolder, m_workingFolder, m_thirdFolder));
    if (copy == nullptr)
        return nullptr;
    if (!m_path.IsEmpty()) {
        copy->m_path = m_path;
    } else {
        IEosStream* stream = m_streamAdapter->Clone();
        if (stream == nullptr)
            return nullptr;
        copy->m_streamAdapter = stream;
    }
    if (copy->OpenPackage(sectionCount, 1) != EngineResult::kOk)
        return nullptr; // the copy's destructor closes it
    return copy.release();
}

int CXEKVELMFile::Close()
{
    // Documents go first, since their contexts use the package and they were built with entries of
    // m_root. Pointers are nulled on the way, so a second Close does nothing more; this happens
    // when OpenPackage fails and closes, and Open then closes again.
    for (CXEKDoc*& doc : m_documents) {
        delete doc;
        doc = nullptr;
    }
    m_documents.clear();
    delete m_package;
    m_package = nullptr;
    // The folder exists only if the package asked for one. It is removed after the package, which
    // may still have been using files in it.
    if (!m_workFolder.IsEmpty()) {
        RemoveDirectoryTree(m_workFolder.GetString());
        m_workFolder.Clear();
    }
    delete m_root;
    m_root = nullptr;
    delete GetContext();
    SetContext(nullptr);
    // An adapter that this file does not own is merely forgotten. The stream goes after the
    // package that was opened on it.
    if (m_ownsStreamAdapter != 0 && m_streamAdapter != nullptr)
        ReleaseStream(&m_streamAdapter);
    m_streamAdapter = nullptr;
    return EngineResult::kOk;
}

int CXEKVELMFile::MakePackage()
{
    if (m_package != nullptr)
        return EngineResult::kOk;
    // A book that is only read needs no work folder: the package asks for
    // this file's folder once a temporary file or a binary part needs one.
    const VPKPackageParams params{nullptr, m_resourceFolder.GetString(), 3, 0, 1};
    const int result = CreatePackage(1, &params, &m_package, true);
    if (result != EngineResult::kOk)
        return Propagate(result, kCreatePackage);
    if (m_package == nullptr)
        return EngineResult::kOutOfMemory;
    // The callback captures this, so the package must not outlive the file; Close sees to that.
    // The first request makes the folder and later ones get the same path. A failed attempt clears
    // the name, so the next request tries again and Close has no folder to remove.
    m_package->SetWorkParentMaker([this](CWideString& parent) {
        if (m_workFolder.IsEmpty() && MakeTempWorkFolder(m_workingFolder, m_workFolder) != EngineResult::kOk) {
            m_workFolder.Clear();
            return kWorkFolder;
        }
        parent = m_workFolder;
        return EngineResult::kOk;
    });
    return EngineResult::kOk;
}

// Each stage runs only while result is still kOk, so the first failure is the one returned, and
// the Close at the end undoes whatever the earlier stages left in the members.
int CXEKVELMFile::OpenPackage(int sectionCount, int mode)
{
    int result = EngineResult::kOk;
    if (m_path.IsEmpty() && m_streamAdapter == nullptr)
        result = kNothingToOpen;
    if (result == EngineResult::kOk) {
        // The context stays in the unique_ptr until the XML helper and the package are both in
        // place. The empty branches just stop the chain with result set, and the half-made context
        // is freed on leaving the block.
        auto context = std::unique_ptr<CXEKDocContext>(new (std::nothrow) CXEKDocContext(m_resourceFolder.GetString()));
        if (context == nullptr)
            result = EngineResult::kOutOfMemory;
        else if ((result = Propagate(context->CreateXmlHelper(), kXmlHelper)) != EngineResult::kOk) {
        } else if ((result = Propagate(MakePackage(), kMakePackage)) != EngineResult::kOk) {
        } else if ((result = Propagate(context->SetPackage(m_package), kSetPackage)) == EngineResult::kOk) {
            SetContext(context.release());
        }
    }
    if (result == EngineResult::kOk) {
        // A path wins over a stream. A sectionCount of 3 opens read-only and passes the 3 on,
        // leaving mode unused; a sectionCount of 0 takes the ordinary opening with mode as a flag.
        if (!m_path.IsEmpty())
            result = sectionCount > 0
                         ? Propagate(m_package->OpenPathReadOnly(m_path, sectionCount), kContainerPathReadOnly)
                         : Propagate(m_package->OpenPath(m_path, mode != 0), kContainerPath);
        else
            result = sectionCount > 0
                         ? Propagate(m_package->OpenStreamReadOnly(m_streamAdapter, sectionCount),
                                     kContainerStreamReadOnly)
                         : Propagate(m_package->OpenStream(m_streamAdapter, mode != 0), kContainerStream);
    }
    if (result == EngineResult::kOk && (result = Propagate(LoadRoot(true), kHeader)) == EngineResult::kOk &&
        m_root == nullptr)
        result = kVELMFileNoHeader;
    if (result == EngineResult::kOk) {
        // The format must reach the context before the second pass, which takes its schema from
        // the context's schema set. The header pass uses a static schema and so can run without
        // it. LoadRoot then replaces the header's root with a fully parsed one.
        GetContext()->SetFormat(m_root->version, m_root->subsetType);
        if ((result = Propagate(LoadRoot(false), kRoot)) == EngineResult::kOk && m_root == nullptr)
            result = kVELMFileNoRoot;
    }
    if (result == EngineResult::kOk) {
        try {
            // There is one empty slot for each listed document, so an index means the same in
            // m_root and in m_documents. OpenDocument fills the slots later.
            m_documents.assign(static_cast<size_t>(m_root->GetDocCount()), nullptr);
        } catch (const std::bad_alloc&) {
            result = EngineResult::kOutOfMemory;
        }
    }
    if (result != EngineResult::kOk)
        Close();
    return result;
}

int CXEKVELMFile::LoadRoot(bool headerOnly)
{
    // Both passes start from a fresh root, so nothing read from the header is left over in the
    // full parse. On failure the root is deleted again, and the other methods can take a null
    // m_root to mean that no package is open.
    delete m_root;
    m_root = new (std::nothrow) CXEKPackageRoot();
    if (m_root == nullptr)
        return EngineResult::kOutOfMemory;
    m_root->SetParent(this);
    CXEKDocContext* context = GetContext();
    int result = EngineResult::kOk;
    if (context == nullptr) {
        result = kRootNoContext;
    } else {
        context->GetDiagLog().SetLocation(kMainPart);
        const CXEKElementDesc* schema = headerOnly ? CXEKSchemaSet::GetMainHeaderSchema()
                                                   : (context->GetSchemaSet() != nullptr
                                                          ? context->GetSchemaSet()->GetMainSchema()
                                                          : nullptr);
        // The full parse can end here when the context has no schema set; that counts as a failed
        // parse of the main part.
        if (schema == nullptr) {
            result = headerOnly ? kRootHeaderParse : kRootParse;
        } else {
            CXEKSaxHandler handler(schema, m_root, &context->GetDiagLog());
            result = Propagate(context->ParsePartDefault(kMainPart, &handler, static_cast<IXEKSaxUserData*>(&handler)),
                               headerOnly ? kRootHeaderParse : kRootParse);
        }
        // Only the header pass checks these values. Version 0 answers 20 whatever the subset type
        // is, a non-zero version with subset type 0 answers 21, and with both non-zero the result
        // stays kOk.
        if (result == EngineResult::kOk && headerOnly)
            result = m_root->version == 0 ? kVersionZero : m_root->subsetType == 0 ? kProfileZero : result;
    }
    if (result != EngineResult::kOk) {
        delete m_root;
        m_root = nullptr;
    }
    return result;
}

int CXEKVELMFile::GetFormatVersion(int32_t* version, int32_t* profile)
{
    if (m_root == nullptr)
        return EngineResult::kFailed;
    // Either pointer may be null when the caller wants just the other value.
    if (version != nullptr)
        *version = m_root->version;
    if (profile != nullptr)
        *profile = m_root->subsetType;
    return EngineResult::kOk;
}

int CXEKVELMFile::GetSectionCount(int* count)
{
    if (m_package == nullptr || count == nullptr)
        return EngineResult::kFailed;
    *count = m_package->GetSectionCount();
    return EngineResult::kOk;
}

int CXEKVELMFile::GetDocCount(int* count)
{
    if (m_root == nullptr || count == nullptr)
        return EngineResult::kFailed;
    *count = m_root->GetDocCount();
    return EngineResult::kOk;
}

int CXEKVELMFile::FindDocIndexOf(const wchar_t* id) const
{
    return m_root != nullptr && id != nullptr ? m_root->FindDocByID(CWideString(id)) : -1;
}

int CXEKVELMFile::FindDocIndex(const wchar_t* id, int* index)
{
    if (m_root == nullptr || index == nullptr)
        return EngineResult::kFailed;
    *index = FindDocIndexOf(id);
    // An unknown id fails but still writes -1 to index. When no package is open, index is left
    // untouched.
    return *index < 0 ? EngineResult::kFailed : EngineResult::kOk;
}

IXEKDocInfo* CXEKVELMFile::GetDocInfo(int n)
{
    CXEKDocInfo* info = m_root != nullptr ? m_root->GetDocInfo(n) : nullptr;
    return info != nullptr ? static_cast<IXEKDocInfo*>(info) : nullptr;
}

bool CXEKVELMFile::IsDocProtected(int n)
{
    const CXEKSecurityPart* part = m_root != nullptr ? m_root->GetSecurityPart(n) : nullptr;
    // A document without a security part counts as unprotected, and CheckAccess lets it through in
    // the same way.
    return part != nullptr && part->IsEncrypted();
}

int CXEKVELMFile::GetSecurityType(int n)
{
    const CXEKSecurityPart* part = m_root != nullptr ? m_root->GetSecurityPart(n) : nullptr;
    return part != nullptr ? part->GetSecurityType() : 0;
}

CXEKDocContext* CXEKVELMFile::MakeDocContext()
{
    // The caller owns the result and must have checked m_root first, as it is used here without a
    // test. Whichever step fails, the answer is null, which both callers report as kOutOfMemory.
    auto context = std::unique_ptr<CXEKDocContext>(new (std::nothrow) CXEKDocContext(m_resourceFolder.GetString()));
    if (context == nullptr || context->CreateXmlHelper() != EngineResult::kOk || context->GetXmlHelper() == nullptr ||
        context->SetPackage(m_package) != EngineResult::kOk)
        return nullptr;
    context->SetFormat(m_root->version, m_root->subsetType);
    return context.release();
}

int CXEKVELMFile::CheckAccess(int n, CXEKDocContext* context, const wchar_t* password)
{
    CXEKSecurityPart* part = m_root->GetSecurityPart(n);
    if (part == nullptr)
        return EngineResult::kOk;
    // The part is attached to the context before the password is tried, so a context that passes
    // is ready to load the document. A null password is tried as an empty one.
    context->SetSecurityPart(part);
    const CWideString typed(password != nullptr ? password : L"");
    return part->CheckPassword(typed) == CXEKSecurityPart::kNotGranted ? kWrongPassword : EngineResult::kOk;
}

int CXEKVELMFile::OpenDocument(IXEKDoc** out, int n, const wchar_t* password)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (out != nullptr)
        *out = nullptr;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    if (m_root == nullptr)
        return kOpenDocNoRoot;
    if (n < 0 || n >= m_root->GetDocCount())
        return kOpenDocBadIndex;
    if (static_cast<size_t>(n) >= m_documents.size())
        return kOpenDocNoSlot;
    std::unique_ptr<CXEKDocContext> context(MakeDocContext());
    if (context == nullptr)
        return EngineResult::kOutOfMemory;
    // Access is checked before the slot is looked at, so a wrong password is refused even when the
    // document is already open.
    const int access = CheckAccess(n, context.get(), password);
    if (access != EngineResult::kOk)
        return access;
    // Opening the same index again gives the same pointer and counts nothing: a single
    // CloseDocument ends it for all holders. The context made for the check is freed on return.
    if (m_documents[static_cast<size_t>(n)] != nullptr) {
        *out = m_documents[static_cast<size_t>(n)];
        return EngineResult::kOk;
    }
    CWideString docRoot;
    m_root->GetDocRootPath(n, docRoot);
    auto doc = std::unique_ptr<CXEKDoc>(new (std::nothrow)
                                            CXEKDoc(context.get(), docRoot, n, m_root->GetDocEntry(n), this));
    if (doc == nullptr)
        return EngineResult::kOutOfMemory;
    // Until the document exists, the unique_ptr still frees the context. From here the document
    // owns it, so a failed Load frees both together.
    context.release();
    doc->OwnContext();
    const int loaded = doc->Load();
    if (loaded != EngineResult::kOk)
        return Propagate(loaded, kOpenDocLoad);
    // The slot is filled only after a good load, so a failed one can be tried again. The file
    // keeps ownership and the caller borrows the pointer.
    m_documents[static_cast<size_t>(n)] = doc.get();
    *out = doc.release();
    return EngineResult::kOk;
}

void CXEKVELMFile::CloseDocument(IXEKDoc* doc)
{
    if (doc == nullptr)
        return;
    // A pointer that names no open document does nothing.
    for (CXEKDoc*& open : m_documents) {
        // The caller's pointer is compared but not followed. The slot is emptied rather than
        // erased, because erasing it would shift the indexes of the documents after it.
        if (open != nullptr && static_cast<IXEKDoc*>(open) == doc) {
            delete open;
            open = nullptr;
            return;
        }
    }
}

int CXEKVELMFile::CheckDocument(int n, XEKDiagnostic** out, int* count, const wchar_t* password)
{
    if (out == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    *count = 0;
    if (m_root == nullptr)
        return kCheckNoRoot;
    if (n < 0 || n >= m_root->GetDocCount())
        return kCheckBadIndex;
    std::unique_ptr<CXEKDocContext> context(MakeDocContext());
    if (context == nullptr)
        return EngineResult::kOutOfMemory;
    // The log is switched on before the access check and the load, so that it is ready for what
    // they report.
    context->GetDiagLog().enabled = true;
    const int access = CheckAccess(n, context.get(), password);
    if (access != EngineResult::kOk)
        return access;
    CWideString docRoot;
    m_root->GetDocRootPath(n, docRoot);
    auto doc = std::unique_ptr<CXEKDoc>(new (std::nothrow)
                                            CXEKDoc(context.get(), docRoot, n, m_root->GetDocEntry(n), this));
    if (doc == nullptr)
        return EngineResult::kOutOfMemory;
    // The log lives in the context, which the document owns from the next line on. doc must
    // therefore stay alive until the records have been copied out.
    CXEKDocContext* checked = context.release();
    doc->OwnContext();
    if (doc->Load() != EngineResult::kOk) {
        // A failed load becomes a record, not an error code: the check itself still answers kOk,
        // and the caller must read the records to learn of it.
        checked->GetDiagLog().Add(3, kDocRootFailed, L"Failed to parse Document root.", docRoot.GetString(), 0);
    } else {
        // The outline is read on first use: a check reads it here.
        doc->BoundOutline();
        doc->PreloadAllPages();
    }
    CXEKDiagLog& log = checked->GetDiagLog();
    // With nothing logged, the answer is kOk with a null array and a count of 0.
    if (log.GetCount() == 0)
        return EngineResult::kOk;
    auto* records = new (std::nothrow) XEKDiagnostic[static_cast<size_t>(log.GetCount())];
    if (records == nullptr)
        return EngineResult::kOutOfMemory;
    for (int i = 0; i < log.GetCount(); ++i) {
        XEKDiagRecord record;
        if (!log.GetEntry(i, &record))
            continue;
        records[i].level = record.level;
        records[i].code = record.code;
        // These strings go to the caller along with the array, and ReleaseDiagnostics frees both.
        records[i].location = record.partPath;
        records[i].message = record.message;
    }
    *out = records;
    *count = log.GetCount();
    return EngineResult::kOk;
}

void CXEKVELMFile::ReleaseDiagnostics(XEKDiagnostic* records, int count)
{
    if (records == nullptr)
        return;
    // count must be the number CheckDocument gave: a smaller one leaks strings and a larger one
    // reads past the array. For two records, four strings are freed and then the array; null
    // strings do no harm.
    for (int i = 0; i < count; ++i) {
        delete[] records[i].location;
        delete[] records[i].message;
    }
    delete[] records;
}
