// The document save: every changed part of one document written into the
// save target (its own package, or a new package during a save-as), the
// root part last, then the package itself when asked. Also the common save
// entry of the companion and the setup of a document made empty.
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/IXEKSaveProgress.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Document/StoredPageCopy.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kDocSaveFile = EngineResult::LocationFile::kXEKDocWrite;
constexpr int kInitPageMap = Location(kDocSaveFile, 140);
constexpr int kInitUnitIDs = Location(kDocSaveFile, 158);
constexpr int kInitFontManager = Location(kDocSaveFile, 159);
constexpr int kInitNoNamer = Location(kDocSaveFile, 164);
constexpr int kSaveEntryVersion = Location(kDocSaveFile, 215);
constexpr int kSaveEntrySave = Location(kDocSaveFile, 222);
constexpr int kSaveNoContext = Location(kDocSaveFile, 2205);
constexpr int kSaveNoTarget = Location(kDocSaveFile, 2207);
constexpr int kSaveSecurity = Location(kDocSaveFile, 2261);
constexpr int kSavePlaceholder = Location(kDocSaveFile, 2268);
constexpr int kSaveExtensions = Location(kDocSaveFile, 2273);
constexpr int kSavePublicResources = Location(kDocSaveFile, 2299);
constexpr int kSaveTemplateLoad = Location(kDocSaveFile, 2309);
constexpr int kSaveTemplate = Location(kDocSaveFile, 2313);
constexpr int kSaveForms = Location(kDocSaveFile, 2319);
constexpr int kSavePage = Location(kDocSaveFile, 2330);
constexpr int kSaveUnloadedPageLoad = Location(kDocSaveFile, 2339);
constexpr int kSaveUnloadedPage = Location(kDocSaveFile, 2341);
constexpr int kSaveRemovedPage = Location(kDocSaveFile, 2357);
constexpr int kSaveSubsets = Location(kDocSaveFile, 2363);
constexpr int kSaveRootPart = Location(kDocSaveFile, 2367);
constexpr int kSavePackage = Location(kDocSaveFile, 2377);
constexpr int kSaveExtensionPart = Location(kDocSaveFile, 2424);
constexpr int kSubsetTemplateLoad = Location(kDocSaveFile, 2430);
constexpr int kSubsetPageLoad = Location(kDocSaveFile, 2431);
constexpr int kSaveRemainingParts = Location(kDocSaveFile, 2440);

constexpr int kCancelled = 11;
constexpr int kDocSaveNoPasswordInFormat10 = 53;
constexpr int kDocSaveProfileA = 1;
constexpr uint8_t kPlaceholderByte = 0;
constexpr int kPlaceholderFilter = 255;

// A part the save has no writer for (a Forms part that did not load) keeps its
// bytes when the document is written into a new package: without them the
// copy's root part would name a part it does not have. Read with the key it
// was stored under, written with the one the copy's security gives.
int CopyStoredPart(CXEKDocContext& context, const CWideString& path, int location)
{
    CVPKPackage* source = context.GetSourcePackage();
    if (!context.HasTargetPackage() || path.IsEmpty() || source == nullptr || source->GetPathKind(path) != 2)
        return EngineResult::kOk;
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    int result = context.ReadPartData(path.GetString(), context.GetPartKey(0, path.GetString(), 0), &bytes, &size, 1);
    if (result != EngineResult::kOk)
        return Propagate(result, location);
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (size <= 0)
        return EngineResult::kOk;
    result = context.WritePartFromBuffer(path.GetString(), owned.get(), size,
                                         context.GetPartKeyIfActive(0, path.GetString(), 0), kXEKFilterDeflate);
    return Propagate(result, location);
}

// The parts a page copied as stored never takes along as files: the
// document's root part and its pages, which the save writes itself.
void ExcludedFromCopy(CXEKDoc& doc, std::set<std::wstring>& out)
{
    out.insert(doc.GetRootPartPath().GetString());
    const uint32_t count = doc.GetPageCountValue();
    for (uint32_t i = 1; i <= count; ++i)
        if (const CWideString* path = doc.GetPagePath(i); path != nullptr && !path->IsEmpty())
            out.insert(path->GetString());
}

// The security segment of the page at an index, as a page object there
// would answer it: 0 without encryption.
int32_t SegmentOfPageIndex(CXEKDocContext& context, uint32_t index)
{
    const CXEKSecurityPart* security = context.GetSecurity();
    return security != nullptr && security->IsEncrypted() ? security->GetSegmentOfPage(index) : 0;
}

// Whether nothing of the document changed in this session: no edit of its
// own, no page removed, no page held with changes. Its stored parts are
// then all it is.
bool NothingChanged(CXEKDoc& doc, bool modified, size_t removed)
{
    if (modified || removed != 0)
        return false;
    const uint32_t count = doc.GetPageCountValue();
    for (uint32_t i = 1; i <= count; ++i)
        if (const CXEKPage* page = doc.GetLoadedPage(i); page != nullptr && page->unsavedChanges != 0)
            return false;
    return true;
}

} // namespace

CXEKFontSubsetter* CXEKDocElement::MakeFontSubsetter(int32_t profile)
{
    auto* subsetter = new (std::nothrow) CXEKFontSubsetter(Doc().GetContext());
    if (subsetter != nullptr)
        subsetter->embedAll = profile == kDocSaveProfileA;
    return subsetter;
}

int CXEKDocElement::CollectFontUsage(CXEKFontSubsetter& subsetter, std::vector<std::unique_ptr<CXEKPage>>& held)
{
    CXEKDoc& doc = Doc();
    std::vector<CXEKResourcePart*> parts;
    const auto take = [&parts](CXEKResourceSet* set) {
        if (set != nullptr)
            parts.insert(parts.end(), set->parts.begin(), set->parts.end());
    };
    try {
        take(doc.GetResources());
        if (doc.commonData != nullptr && doc.commonData->templatePage != nullptr) {
            for (CXEKTemplatePage* entry : *doc.commonData->templatePage) {
                if (const int result = entry->EnsureLoaded(&doc); result != EngineResult::kOk)
                    return Propagate(result, kSubsetTemplateLoad);
                if (CXEKPage* page = entry->GetPage())
                    take(page->GetResourceSet());
            }
        }
        // A subset holds only the characters reported before it is cut: a
        // page read after the collection would find its characters missing,
        // so every page the cache does not hold is read now and kept until
        // it is written.
        const uint32_t count = doc.GetPageCountValue();
        held.resize(static_cast<size_t>(count) + 1);
        for (uint32_t i = 1; i <= count; ++i) {
            CXEKPage* page = doc.GetLoadedPage(i);
            if (page == nullptr) {
                const CWideString* path = doc.GetPagePath(i);
                if (path == nullptr || path->IsEmpty())
                    continue;
                int result = EngineResult::kOk;
                held[i].reset(doc.LoadDetachedPage(i, &result));
                if (held[i] == nullptr)
                    return Propagate(result == EngineResult::kOk ? EngineResult::kOutOfMemory : result,
                                     kSubsetPageLoad);
                page = held[i].get();
            }
            take(page->GetResourceSet());
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    subsetter.CollectFromParts(parts);
    return EngineResult::kOk;
}

int CXEKDocElement::WriteFontSubsets(CXEKFontSubsetter* subsetter)
{
    return subsetter != nullptr ? subsetter->WriteSubsets() : EngineResult::kOk;
}

int CXEKDocElement::Save(int32_t profile, int32_t version, int mode, int flags, int savePackage,
                         IXEKSaveProgress* progress)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return kSaveNoContext;
    CVPKPackage* target = context->GetTargetPackage();
    if (target == nullptr)
        return kSaveNoTarget;
    // An outline not read yet is read before the save changes keys or
    // parts: the root part is written anew with it.
    doc.BoundOutline();
    const bool unchanged = NothingChanged(doc, IsModified() || m_state.touched != 0, GetRemovedPageCount());
    // Only a new unit ID (or IDs still temporary) changed: the root part
    // carries MaxUnitID and must be written all the same.
    if (!IsModified() && m_state.touched == 0 && doc.commonData != nullptr &&
        (doc.commonData->maxUnitID != context->GetMaxUnitID() ||
         (version >= kXEKFormat11 && context->GetTempUnitIDCount() > 0)))
        SetModified();

    int result = SaveSecurity(profile, version, &mode);
    if (result != EngineResult::kOk)
        return result;
    const bool rewriteAll = context->GetSecurityChanged() != 0;
    // The root part's name is taken in a new package before any other part
    // could be given it.
    if (context->HasTargetPackage()) {
        result = context->WritePartFromBuffer(doc.GetRootPartPath().GetString(), &kPlaceholderByte, 1, CXEKPartKey(),
                                              kPlaceholderFilter);
        if (result != EngineResult::kOk)
            return Propagate(result, kSavePlaceholder);
    }
    if (profile != kDocSaveProfileA) {
        if ((result = SaveExtensionParts()) != EngineResult::kOk)
            return Propagate(result, kSaveExtensions);
        if (version >= kXEKFormat11 && (result = SaveStructureParts(profile, version, rewriteAll)) != EngineResult::kOk)
            return result;
    }
    // Fonts are cut to what the text uses before any part is written: the
    // parts name the subsets' clusters and glyph numbers.
    std::unique_ptr<CXEKFontSubsetter> subsetter;
    std::vector<std::unique_ptr<CXEKPage>> held;
    if (profile == kDocSaveProfileA || context->GetEmbedFonts()) {
        subsetter.reset(MakeFontSubsetter(profile));
        if (subsetter == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = CollectFontUsage(*subsetter, held)) != EngineResult::kOk)
            return result;
    }

    // A copy at the source's own version and profile with nothing cut may
    // take the parts that did not change as they are stored.
    struct CCopyStored {
        CXEKDocContext& context;
        CCopyStored(CXEKDocContext& made, bool allow) : context(made) { context.SetCopyStoredParts(allow); }
        ~CCopyStored() { context.SetCopyStoredParts(false); }
        CCopyStored(const CCopyStored&) = delete;
        CCopyStored& operator=(const CCopyStored&) = delete;
    } copyStored(*context, context->HasTargetPackage() && context->GetTargetPackage() != context->GetSourcePackage() &&
                               subsetter == nullptr &&
                               version == context->GetFormatVersion() && profile == context->GetProfile());

    if (CXEKResourceSet* resources = doc.GetResources()) {
        CXEKResourceSetElement* element = resources->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = element->WriteParts(profile, version)) != EngineResult::kOk)
            return Propagate(result, kSavePublicResources);
    }
    if ((result = SaveTemplatesAndForms(profile, version, rewriteAll)) != EngineResult::kOk)
        return result;

    // An unchanged document alone in its package, copied into a new one
    // without keys: its pages go over unread and every part left follows
    // after the root part, as a full rewrite of its package would keep them.
    int32_t documents = 0;
    const CXEKSecurityPart* security = context->GetSecurity();
    const bool copyWhole = unchanged && rewriteAll && context->GetCopyStoredParts() && doc.GetFile() != nullptr &&
                           doc.GetFile()->GetDocCount(&documents) == EngineResult::kOk && documents == 1 &&
                           (security == nullptr || !security->IsEncrypted());
    if ((result = SavePageParts(profile, version, rewriteAll, held, progress, copyWhole)) != EngineResult::kOk)
        return result;
    if (!rewriteAll && m_removedPages != nullptr) {
        for (CXEKPage* page : *m_removedPages) {
            CXEKPageElement* element = page != nullptr ? page->EnsureElement() : nullptr;
            if (element != nullptr && (result = element->SavePart(profile, version, profile)) != EngineResult::kOk)
                return Propagate(result, kSaveRemovedPage);
        }
    }
    if ((result = WriteFontSubsets(subsetter.get())) != EngineResult::kOk)
        return Propagate(result, kSaveSubsets);
    if ((IsModified() || rewriteAll || context->HasTargetPackage()) &&
        (result = doc.SaveDocumentXml(profile, version)) != EngineResult::kOk)
        return Propagate(result, kSaveRootPart);
    if (copyWhole && context->GetCopyStoredParts() && (result = XEKCopyRemainingParts(*context)) != EngineResult::kOk)
        return Propagate(result, kSaveRemainingParts);
    if (!context->HasTargetPackage())
        ClearModified();
    if (savePackage != 0) {
        if (progress != nullptr)
            progress->PackageBegin(-1);
        if ((result = target->Save(mode != 0, flags != 0)) != EngineResult::kOk)
            return Propagate(result, kSavePackage);
        if (progress != nullptr)
            progress->PackageEnd(-1);
    }
    ReleaseRemovedPages();
    CommitSecurity();
    context->SetSecurityChanged(0);
    return EngineResult::kOk;
}

int CXEKDocElement::SaveSecurity(int32_t profile, int32_t version, int* mode)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    CXEKSecurityPart* old = context->GetSecurityPart();
    CXEKSecurityPart* current = old != nullptr && old->GetEditCopy() != nullptr ? old->GetEditCopy() : old;
    if (current != nullptr) {
        if (old != current && (old->IsEncrypted() || current->IsEncrypted()))
            context->SetSecurityChanged(1);
        if (current->IsEncrypted()) {
            *mode = 0;
            const CXEKDocEntry* entry = doc.GetEntry();
            if (entry != nullptr && entry->docInfo != nullptr && entry->docInfo->GetExistingElement() != nullptr &&
                entry->docInfo->GetExistingElement()->IsModified())
                context->SetSecurityChanged(1);
        } else if (current->signature != nullptr && !current->signature->empty()) {
            // Earlier revisions stay readable for their signatures.
            *mode = 1;
        }
        if (version == kXEKFormat10 && current->IsEncrypted() && !old->IsEncrypted() && old != current &&
            current->GetSecurityType() == 1)
            return kDocSaveNoPasswordInFormat10;
        if (current->IsModified() || context->GetSecurityChanged() != 0) {
            if (const int result = current->Save(profile, version); result != EngineResult::kOk)
                return Propagate(result, kSaveSecurity);
        }
    }
    return EngineResult::kOk;
}

int CXEKDocElement::SaveTemplatesAndForms(int32_t profile, int32_t version, bool rewriteAll)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    int result = EngineResult::kOk;
    if (version >= kXEKFormat11 && doc.commonData != nullptr && doc.commonData->templatePage != nullptr) {
        for (CXEKTemplatePage* entry : *doc.commonData->templatePage) {
            if (rewriteAll && (result = entry->EnsureLoaded(&doc)) != EngineResult::kOk)
                return Propagate(result, kSaveTemplateLoad);
            CXEKPage* page = entry->GetPage();
            if (page == nullptr)
                continue;
            CXEKPageElement* element = page->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if ((result = element->SavePart(profile, version, profile)) != EngineResult::kOk)
                return Propagate(result, kSaveTemplate);
        }
    }
    // Forms that were read are written by their part (with the data parts
    // that changed); a Forms part that did not load keeps its stored bytes.
    if (version >= kXEKFormat11 && profile == kXEKProfileFull) {
        if (CXEKForms* forms = doc.GetForms())
            result = Propagate(forms->SavePart(profile, version), kSaveForms);
        else
            result = CopyStoredPart(*context, doc.forms, kSaveForms);
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

int CXEKDocElement::SavePageParts(int32_t profile, int32_t version, bool rewriteAll,
                                  std::vector<std::unique_ptr<CXEKPage>>& held, IXEKSaveProgress* progress,
                                  bool copyWhole)
{
    CXEKDoc& doc = Doc();
    int result = EngineResult::kOk;
    const uint32_t count = doc.GetPageCountValue();
    XEKStoredCopyScope copyScope;
    copyScope.whole = copyWhole;
    for (uint32_t i = 1; i <= count; ++i) {
        if (progress != nullptr)
            progress->PageBegin(count, i);
        if (CXEKPage* page = doc.GetLoadedPage(i)) {
            CXEKPageElement* element = page->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if ((result = element->SavePart(profile, version, profile)) != EngineResult::kOk)
                return Propagate(result, kSavePage);
        } else if (i < held.size() && held[i] != nullptr) {
            // Read for the font collection: written when it changed (or
            // every part is), then dropped.
            CXEKPageElement* element = held[i]->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if ((result = element->SavePart(profile, version, profile)) != EngineResult::kOk)
                return Propagate(result, kSaveUnloadedPage);
            held[i].reset();
        } else if (rewriteAll) {
            if ((result = RewriteUnheldPage(i, profile, version, copyScope)) != EngineResult::kOk)
                return result;
        }
        if (progress != nullptr) {
            progress->PageEnd(count, i);
            if (progress->IsCancelled() != 0)
                return kCancelled;
        }
    }
    return EngineResult::kOk;
}

int CXEKDocElement::RewriteUnheldPage(uint32_t i, int32_t profile, int32_t version, XEKStoredCopyScope& copyScope)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    int result = EngineResult::kOk;
    // Every part is written again with the new keys: a page nobody
    // holds is read for this alone and dropped. Into a new package
    // whose parts need no key it goes over as stored when it can.
    const CWideString* path = doc.GetPagePath(i);
    int copied = EngineResult::kFailed;
    if (path != nullptr && !path->IsEmpty() && context->GetCopyStoredParts() && copyScope.whole) {
        // The parts it names follow with every other part at the end.
        copied = context->CopyPartAsStored(path->GetString(), CXEKPartKey(), CXEKPartKey());
        if (copied != EngineResult::kOk && copied != EngineResult::kFailed)
            return Propagate(copied, kSaveUnloadedPage);
    }
    if (copied == EngineResult::kFailed && path != nullptr && !path->IsEmpty() && context->GetCopyStoredParts()) {
        if (copyScope.excluded.empty()) {
            ExcludedFromCopy(doc, copyScope.excluded);
            if (!XEKFillStoredCopyLeaves(*context, copyScope))
                context->SetCopyStoredParts(false);
        }
        copied = XEKCopyPageAsStored(*context, *path, SegmentOfPageIndex(*context, i), copyScope);
        if (copied != EngineResult::kOk && copied != EngineResult::kFailed)
            return Propagate(copied, kSaveUnloadedPage);
    }
    if (copied != EngineResult::kOk && path != nullptr && !path->IsEmpty()) {
        auto page = std::unique_ptr<CXEKPage>(new (std::nothrow) CXEKPage(&doc, i, path->GetString()));
        if (page == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = page->EnsureLevel(2)) != EngineResult::kOk)
            return Propagate(result, kSaveUnloadedPageLoad);
        CXEKPageElement* element = page->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = element->SavePart(profile, version, profile)) != EngineResult::kOk)
            return Propagate(result, kSaveUnloadedPage);
    }
    return EngineResult::kOk;
}

int CXEKDocElement::SaveExtensionParts()
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (doc.extension == nullptr || doc.extension->extPart == nullptr || context == nullptr)
        return EngineResult::kOk;
    for (CXEKExtension* entry : *doc.extension->extPart) {
        if (entry->data.GetPath().IsEmpty())
            continue;
        CXEKPartRefData* data = entry->data.EnsureElement();
        if (data == nullptr)
            return EngineResult::kOutOfMemory;
        // Read under the key it is stored with, written under the one the
        // save gives (another after a password change).
        if (const int result = data->WritePart(context->GetBaseKey(), context->GetBaseKeyIfActive());
            result != EngineResult::kOk)
            return Propagate(result, kSaveExtensionPart);
    }
    return EngineResult::kOk;
}

// The document releases the removed pages while it still stands (its
// destructor runs before this one): here it is no longer whole enough to be
// asked for its context, so only what may be left is freed.
CXEKDocElement::~CXEKDocElement() { XEKDeleteOwnedList(m_removedPages); }

int CXEKDocElement::ReleaseRemovedPages()
{
    if (CXEKDocContext* context = Doc().GetContext(); context != nullptr && context->GetPartNamer() != nullptr)
        context->GetPartNamer()->Clear();
    XEKDeleteOwnedList(m_removedPages);
    return EngineResult::kOk;
}

void CXEKDocElement::CommitSecurity()
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr || context->HasTargetPackage())
        return;
    CXEKSecurityPart* old = context->GetSecurityPart();
    if (old == nullptr || old->GetEditCopy() == nullptr)
        return;
    CXEKSecurityPart* copy = old->DetachEditCopy();
    if (copy == nullptr)
        return;
    context->SetSecurityPart(copy);
    CXEKDocEntry* entry = doc.GetEntry();
    if (entry != nullptr && entry->securityPart == old)
        entry->securityPart = copy;
    delete old;
}

int CXEKDocElement::SaveDocumentPart(int mode, int flags, IXEKSaveProgress* progress)
{
    CXEKDoc& doc = Doc();
    CXEKVELMFile* file = doc.GetFile();
    int32_t version = 0;
    int32_t profile = 0;
    if (file == nullptr || file->GetFormatVersion(&version, &profile) != EngineResult::kOk)
        return kSaveEntryVersion;
    CXEKVELMFileElement* fileElement = file->EnsureElement();
    if (fileElement == nullptr)
        return EngineResult::kOutOfMemory;
    // The root part is written as it stands; a failure shows again when the
    // package is saved.
    fileElement->SaveRootPart();
    const int result = Save(profile, version, mode, flags, 1, progress);
    if (result != EngineResult::kOk)
        return Propagate(result, kSaveEntrySave);
    ClearModified();
    return EngineResult::kOk;
}

int CXEKDocElement::InitNewDocument()
{
    CXEKDoc& doc = Doc();
    doc.EnsurePageList();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return EngineResult::kOutOfMemory;
    const auto fail = [context](int code) {
        context->ReleaseFontManager();
        context->ReleasePartNamer();
        return code;
    };
    if (doc.commonData == nullptr && (doc.commonData = new (std::nothrow) XEKCommonData()) == nullptr)
        return fail(EngineResult::kOutOfMemory);
    if (doc.pages == nullptr) {
        doc.pages = new (std::nothrow) XEKPageMap();
        if (doc.pages == nullptr)
            return fail(EngineResult::kOutOfMemory);
        if (doc.pages->EnsureRoot() != EngineResult::kOk)
            return fail(kInitPageMap);
    }
    if (const int result = doc.InitEmptyPageTable(); result != EngineResult::kOk)
        return fail(result);
    context->SetUnit(doc.commonData->defaultUnit);
    if (context->AttachMaxUnitID(doc.commonData->maxUnitID) == nullptr)
        return fail(kInitUnitIDs);
    context->SetFontHost(XEKFontCacheHost());
    if (const int result = context->CreateFontManager(); result != EngineResult::kOk)
        return fail(Propagate(result, kInitFontManager));
    if (context->GetPartNamer() == nullptr)
        return fail(kInitNoNamer);
    context->GetPartNamer()->SetPrefix(doc.GetDocumentFolder());
    if (doc.GetResources() == nullptr && doc.MakeResources() == nullptr)
        return fail(EngineResult::kOutOfMemory);
    SetModified();
    return EngineResult::kOk;
}
