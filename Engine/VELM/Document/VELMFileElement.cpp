/*
 * Makes and writes packages for an open package file, working directly on that file's private
 * members. An in-place save stores the root part and then lets the package write itself. A save
 * under a path first checks the documents, then builds a whole new package in a temporary file and
 * swaps it in at the end; the documents' own companions write them, with their contexts pointed at
 * the new package meanwhile. New documents go through EnsurePackage, which supplies the context,
 * empty package and root that a file without them needs before an entry can be inserted.
 */
#include "Engine/VELM/Document/VELMFileElement.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <string>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/IXEKSaveProgress.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Interactive/ControlMaker.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Propagate;

namespace {

constexpr int kVELMFileElementWrongPassword = 50;
constexpr int kVELMFileElementNoPasswordInFormat10 = 53;
constexpr int kVELMFileElementProfileA = 1;
constexpr int kTempNameSize = 4096;

// The platform's form of a wide path; empty when it has none.
std::string VELMFileElementNarrowPath(const CWideString& path)
{
    std::string out;
    const wchar_t* text = path.GetString();
    if (text == nullptr)
        return out;
    std::mbstate_t state{};
    // The first pass only counts the bytes, without a terminator, and the second fills a string of
    // exactly that size. The conversion follows the C locale in force: in a UTF-8 locale a
    // two-letter name with one accented letter counts 3. A character the locale cannot express
    // gives -1, and the path comes back empty.
    const size_t length = std::wcsrtombs(nullptr, &text, 0, &state);
    if (length == static_cast<size_t>(-1))
        return out;
    out.resize(length);
    text = path.GetString();
    state = std::mbstate_t{};
    std::wcsrtombs(out.data(), &text, length, &state);
    return out;
}

// Whether both paths name one file (device and inode), so that writing the
// one destroys the other.
bool IsSameFile(const CWideString& a, const CWideString& b)
{
    const std::string first = VELMFileElementNarrowPath(a);
    const std::string second = VELMFileElementNarrowPath(b);
    struct stat one{};
    struct stat two{};
    // A target that does not exist yet fails stat and counts as a different file, the normal case
    // of saving under a new name. stat follows symbolic links, so a link to the open package is
    // recognised as the package itself.
    if (first.empty() || second.empty() || stat(first.c_str(), &one) != 0 || stat(second.c_str(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

// The security part a document would be saved with: the edited copy when
// there is one.
const CXEKSecurityPart* SavedSecurity(CXEKPackageRoot& root, int n)
{
    const CXEKSecurityPart* part = root.GetSecurityPart(n);
    if (part != nullptr && part->GetEditCopy() != nullptr)
        return part->GetEditCopy();
    return part;
}

// The work folder of a package being made, removed with what is in it.
class CWorkFolder {
public:
    ~CWorkFolder()
    {
        // An empty path means there is nothing to remove; WriteNewPackage clears the path to
        // switch the removal off.
        if (!path.IsEmpty())
            RemoveDirectoryTree(path.GetString());
    }
    CWideString path;
};

} // namespace

CXEKElement* CXEKVELMFile::GetElement() { return EnsureElement(); }

CXEKVELMFileElement* CXEKVELMFile::EnsureElement() { return EnsureCompanion<CXEKVELMFileElement>(); }

CXEKVELMFile& CXEKVELMFileElement::File() const { return *static_cast<CXEKVELMFile*>(m_owner); }

void* CXEKVELMFileElement::QueryInterface(int id)
{
    if (id == kInterfaceID)
        return static_cast<IXEKPackageEditor*>(this);
    // File() follows the owner pointer without a test, so a companion without an owner has to stop
    // here and can answer for its own interface only.
    if (m_owner == nullptr)
        return nullptr;
    if (id == IXEKVELMFile::kInterfaceID)
        return static_cast<IXEKVELMFile*>(&File());
    return File().QueryInterface(id);
}

int CXEKVELMFileElement::SaveRootPart()
{
    CXEKVELMFile& file = File();
    if (file.m_root == nullptr)
        return kSaveNoRoot;
    CXEKPackageRootElement* element = file.m_root->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // The in-place save is fixed to format 12 and the full profile, whatever the package was
    // opened as; only SaveAsWithProgress lets the caller choose.
    return Propagate(element->SavePart(file.m_package, 0, kXEKFormat12, kXEKProfileFull), kSaveRoot);
}

int CXEKVELMFileElement::AddRevision(int index)
{
    CXEKVELMFile& file = File();
    if (file.m_root == nullptr)
        return kRevisionNoRoot;
    CXEKPackageRootElement* element = file.m_root->EnsureElement();
    if (element == nullptr || file.m_package == nullptr)
        return EngineResult::kOutOfMemory;
    // Sections are counted from 1, so the one the next save appends is the present count plus one:
    // a package of 2 sections gets a revision naming section 3. The revision therefore has to be
    // added before that save, not after it.
    return Propagate(element->AddRevision(index, file.m_package->GetSectionCount() + 1), kRevisionAdd);
}

int CXEKVELMFileElement::SaveWithMode(int mode, int flag)
{
    CXEKVELMFile& file = File();
    if (file.m_package == nullptr)
        return kSaveNoRoot;
    // The root part has to be in the package before the package is saved, otherwise the saved file
    // would still carry the old root. A failure here leaves the package's own save uncalled.
    int result = SaveRootPart();
    if (result != EngineResult::kOk)
        return result;
    result = file.m_package->Save(mode != 0, flag != 0);
    return Propagate(result, kSavePackage);
}

int CXEKVELMFileElement::EnsurePackage()
{
    CXEKVELMFile& file = File();
    // An existing context means the package was already opened or made, so only the root may still
    // be missing. That makes the method cheap to call before each new document.
    if (file.GetContext() == nullptr) {
        auto context =
            std::unique_ptr<CXEKDocContext>(new (std::nothrow) CXEKDocContext(file.m_resourceFolder.GetString()));
        if (context == nullptr)
            return EngineResult::kOutOfMemory;
        int result = context->CreateXmlHelper();
        if (result == EngineResult::kOk)
            result = file.MakePackage();
        if (result == EngineResult::kOk)
            result = context->SetPackage(file.m_package);
        if (result != EngineResult::kOk)
            return Propagate(result, kEnsureContext);
        // From here the file holds the context. Until this point the unique_ptr frees it on every
        // failure, so the file never keeps a context that has no package bound to it.
        file.SetContext(context.release());
        if ((result = file.m_package->Create(CWideString(), kXEKProfileFull, kXEKFormat12, 4, 0)) !=
            EngineResult::kOk)
            return Propagate(result, kEnsureCreate);
        file.GetContext()->SetFormat(kXEKFormat12, kXEKProfileFull);
    }
    if (file.m_root == nullptr) {
        auto root = std::unique_ptr<CXEKPackageRoot>(new (std::nothrow) CXEKPackageRoot());
        if (root == nullptr)
            return EngineResult::kOutOfMemory;
        if (root->SetParent(&file) != EngineResult::kOk)
            return kEnsureRoot;
        file.m_root = root.release();
        // The root was made here and not read from a part, so the diagnostics are told by hand
        // which part they concern.
        file.GetContext()->GetDiagLog().SetLocation(L"/__main.xml");
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKVELMFileElement::CreateDocument(int index, IXEKDoc** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    int result = EnsurePackage();
    if (result != EngineResult::kOk)
        return Propagate(result, kCreatePackage);
    CXEKVELMFile& file = File();
    CXEKDocContext* fileContext = file.GetContext();
    if (fileContext == nullptr)
        return kCreateNoContext;
    // The part name comes from the namer of the file's own context, which all documents of the
    // package share, and not from the new document's context, which does not exist yet.
    CXEKPartNamer* namer = fileContext->GetPartNamer();
    if (namer == nullptr)
        return EngineResult::kOutOfMemory;
    CWideString name;
    if ((result = namer->NewDocumentPartName(index, name)) != EngineResult::kOk)
        return Propagate(result, kCreateName);
    // An index equal to the document count is allowed and appends. With 2 documents, 0 to 2 are
    // valid: 1 puts the new one between them, 2 puts it last.
    if (index < 0 || index > file.m_root->GetDocCount())
        return EngineResult::kInvalidArgument;
    CXEKPackageRootElement* rootElement = file.m_root->EnsureElement();
    if (rootElement == nullptr)
        return EngineResult::kOutOfMemory;
    if ((result = rootElement->InsertDocument(index, name)) != EngineResult::kOk)
        return Propagate(result, kCreateInsert);
    std::unique_ptr<CXEKDocContext> context(file.MakeDocContext());
    if (context == nullptr)
        return EngineResult::kOutOfMemory;
    auto doc = std::unique_ptr<CXEKDoc>(new (std::nothrow) CXEKDoc(context.get(), name, index,
                                                                   file.m_root->GetDocEntry(index), &file));
    if (doc == nullptr)
        return EngineResult::kOutOfMemory;
    // Ownership of the context passes to the document in these two steps. Nothing that can fail
    // may come between them: before the release both would free the context, and without
    // OwnContext nobody would.
    context.release();
    doc->OwnContext();
    doc->GetContext()->SetDocument(doc.get());
    doc->GetContext()->controlMaker = XEKFormControlMaker();
    XEKRegisterUnitParts();
    CXEKDocElement* element = doc->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    if ((result = element->InitNewDocument()) != EngineResult::kOk)
        return Propagate(result, kCreateInit);
    try {
        // The slots run parallel to the root's document entries, so the new slot goes in at the
        // same index and later documents move up by one. The unique_ptr still owns the document
        // here and frees it when the vector cannot grow; only after the insert is it released to
        // the caller.
        file.m_documents.insert(file.m_documents.begin() + index, doc.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    *out = doc.release();
    SetModified();
    return EngineResult::kOk;
}

int CXEKVELMFileElement::SaveAsWithProgress(const wchar_t* path, int32_t version, int32_t profile,
                                            IXEKSaveProgress* progress)
{
    if (path == nullptr || *path == 0)
        return EngineResult::kInvalidArgument;
    CXEKVELMFile& file = File();
    if (file.m_root == nullptr)
        return kSaveAsNoRoot;
    const int count = file.m_root->GetDocCount();
    // All documents are checked before any file is made, so a refusal costs nothing and leaves
    // nothing behind.
    for (int k = 0; k < count; ++k) {
        const bool open = static_cast<size_t>(k) < file.m_documents.size() && file.m_documents[k] != nullptr;
        // WriteNewPackage opens closed documents without a password, which cannot work for a
        // protected one. A protected document that is already open passes, since its password was
        // given when it was opened.
        if (!open && file.IsDocProtected(k))
            return kVELMFileElementWrongPassword;
        const CXEKSecurityPart* security = SavedSecurity(*file.m_root, k);
        // The edited security part counts, not the stored one: a password added but not yet saved
        // already rules out format 10, and one replaced by another security type no longer does.
        if (version == kXEKFormat10 && security != nullptr && security->GetSecurityType() == 1)
            return kVELMFileElementNoPasswordInFormat10;
    }
    const CWideString target(path);
    // Writing the open package's own file would destroy the book being read
    // while it is copied.
    if (!file.m_path.IsEmpty() && IsSameFile(target, file.m_path))
        return kSaveAsOntoSource;
    // The package is made in a file of its own beside the target and only
    // takes the target's place when it is whole: a failed save leaves the
    // target as it was.
    CWideString folder;
    GetParentFolder(target, folder);
    // A bare name such as book.velm has no parent folder and means the current one.
    if (folder.IsEmpty())
        folder = L".";
    wchar_t temp[kTempNameSize];
    if (CreateTempFile(kTempNameSize, temp, folder.GetString(), L"~VELM") <= 0)
        return kSaveAsTempFile;
    const CWideString tempPath(temp);
    int result = WriteNewPackage(tempPath, version, profile, progress);
    // WriteNewPackage has closed the package by the time it reports success, so the file is
    // complete when it takes the target's name. After any failure, this one included, the
    // temporary file is removed below.
    if (result == EngineResult::kOk && !ReplaceFile(tempPath.GetString(), target.GetString()))
        result = kSaveAsReplace;
    if (result != EngineResult::kOk)
        RemoveFile(tempPath.GetString());
    return result;
}

int CXEKVELMFileElement::WriteNewPackage(const CWideString& tempPath, int32_t version, int32_t profile,
                                         IXEKSaveProgress* progress)
{
    CXEKVELMFile& file = File();
    // Declared before the package so that it is destroyed after it: the package lets go of its
    // work files first, and only then is the folder deleted.
    CWorkFolder work;
    if (MakeTempWorkFolder(file.m_workingFolder, work.path) != EngineResult::kOk) {
        // The folder was not made, so the destructor must not delete whatever the path may hold by
        // now.
        work.path.Clear();
        return kSaveAsWorkFolder;
    }
    const VPKPackageParams params{work.path.GetString(), file.m_resourceFolder.GetString(), 3, 0, 1};
    CVPKPackage* made = nullptr;
    int result = CreatePackage(1, &params, &made);
    // The result is taken into ownership before it is checked, so a package handed out together
    // with an error is freed as well.
    std::unique_ptr<CVPKPackage> package(made);
    if (result != EngineResult::kOk)
        return Propagate(result, kSaveAsPackage);
    if (package == nullptr)
        return kSaveAsNoPackage;
    if ((result = package->Create(tempPath, profile, version, 4, 0)) != EngineResult::kOk)
        return Propagate(result, kSaveAsCreate);
    if (profile != kVELMFileElementProfileA) {
        CWideString schema;
        // A schema that is not installed is simply left out of the package; only a failure to
        // write one that exists ends the save.
        if (package->GetSchemaPath(schema) == EngineResult::kOk && !schema.IsEmpty() &&
            FileExists(schema.GetString()) &&
            (result = package->WritePartFromFile(CWideString(kXEKSchemaPartPath), schema, nullptr, 0, false)) !=
                EngineResult::kOk)
            return result;
    }
    CXEKPackageRootElement* rootElement = file.m_root->EnsureElement();
    if (rootElement == nullptr)
        return EngineResult::kOutOfMemory;
    if ((result = rootElement->SavePart(package.get(), 1, version, profile)) != EngineResult::kOk)
        return Propagate(result, kSaveAsRootPart);
    const int count = file.m_root->GetDocCount();
    for (int k = 0; k < count; ++k) {
        CXEKDocInfo* info = file.m_root->GetDocInfo(k);
        CXEKDocInfoElement* infoElement = info != nullptr ? info->EnsureElement() : nullptr;
        if (infoElement != nullptr && (result = infoElement->CopyParts(file.m_package, package.get())) !=
                                          EngineResult::kOk)
            return result;
    }
    // The documents' security parts belong to the file's own context: it
    // writes into the new package too while the copy is made.
    struct CTarget {
        // A guard is needed because the document loop below has several early returns. It is
        // declared after the package and so is destroyed before it: the file's context never
        // points at a package that is gone.
        CXEKDocContext* context;
        CTarget(CXEKDocContext* made, CVPKPackage* package) : context(made)
        {
            if (context != nullptr)
                context->SetTargetPackage(package);
        }
        ~CTarget()
        {
            if (context != nullptr)
                context->SetTargetPackage(nullptr);
        }
        // A copy would clear the target in its destructor while the original still needs it.
        CTarget(const CTarget&) = delete;
        CTarget& operator=(const CTarget&) = delete;
    } fileTarget(file.GetContext(), package.get());
    for (int k = 0; k < count; ++k) {
        if (progress != nullptr)
            progress->DocumentBegin(count, k);
        IXEKDoc* opened = nullptr;
        CXEKDoc* doc = static_cast<size_t>(k) < file.m_documents.size() ? file.m_documents[k] : nullptr;
        // A document nobody has open is opened just for the copy and closed again below; one the
        // caller has open is written from its present state, unsaved changes included.
        if (doc == nullptr) {
            if ((result = file.OpenDocument(&opened, k, nullptr)) != EngineResult::kOk)
                return Propagate(result, kSaveAsOpen);
            doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        }
        CXEKDocContext* context = doc != nullptr ? doc->GetContext() : nullptr;
        CXEKDocElement* element = doc != nullptr ? doc->EnsureElement() : nullptr;
        if (context == nullptr)
            result = kSaveAsNoContext;
        else if (element == nullptr)
            result = EngineResult::kOutOfMemory;
        else {
            // The document may stay open after the copy, so its security flag is kept and put
            // back; otherwise its next in-place save would act on the value forced here. The
            // target is cleared too, because the new package dies with this method.
            const uint8_t securityChanged = context->GetSecurityChanged();
            context->SetTargetPackage(package.get());
            context->SetSecurityChanged(1);
            context->SetWriteAll(1);
            result = Propagate(element->Save(profile, version, 0, 0, 0, progress), kSaveAsDocument);
            context->SetWriteAll(0);
            context->SetSecurityChanged(securityChanged);
            context->SetTargetPackage(nullptr);
        }
        // Closing comes before the result is looked at, so a document opened for the copy is also
        // closed when its save failed.
        if (opened != nullptr)
            file.CloseDocument(opened);
        if (result != EngineResult::kOk)
            return result;
        if (progress != nullptr)
            progress->DocumentEnd(count, k);
    }
    if (progress != nullptr)
        progress->PackageBegin(-1);
    // The new package streamed every block into its file as it was written:
    // the save adds the index behind them. A full rewrite would copy every
    // block into yet another file first.
    if ((result = package->Save(true, false)) != EngineResult::kOk)
        return Propagate(result, kSaveAsWrite);
    if (progress != nullptr)
        progress->PackageEnd(-1);
    // Closed explicitly and not left to the destructor, since a failure to finish the file has to
    // reach the caller before the target is replaced.
    return package->Close();
}
