// A page copied as it stands in memory: written by its own writers and read
// back into a page of its own, so that a page copied within its book keeps
// its content and the copy has every change that is not saved yet.
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"

using EngineResult::Propagate;

CXEKPage* CXEKPageElement::MakeDetachedCopy(int* result)
{
    CXEKPage& page = Page();
    auto* doc = dynamic_cast<CXEKDoc*>(page.GetParent());
    CXEKDocContext* context = page.GetContext();
    if (doc == nullptr || context == nullptr) {
        *result = kCopyNoDocument;
        return nullptr;
    }
    if ((*result = page.EnsureLevel(2)) != EngineResult::kOk)
        return nullptr;
    const int32_t version = context->GetFormatVersion();
    const int32_t profile = context->GetProfile();
    std::vector<XEKStreamPtr> held;
    XEKPartTexts texts;
    // Each text in a memory stream of its own, kept under the part's path.
    const auto writeText = [&](const CWideString& path, auto write, int failed) {
        IEosStream* made = nullptr;
        int code = CreateStream(&made, kEosStreamDynamicMemory, nullptr, kEosOpenNone);
        if (code != EngineResult::kOk || made == nullptr)
            return Propagate(code == EngineResult::kOk ? EngineResult::kFailed : code, kCopyNoStream);
        try {
            held.emplace_back(made);
            texts.push_back(XEKPartText{path, made});
        } catch (const std::bad_alloc&) {
            if (held.empty() || held.back().get() != made)
                ReleaseStream(&made);
            return static_cast<int>(EngineResult::kOutOfMemory);
        }
        code = write(made);
        return code == EngineResult::kOk ? code : Propagate(code, failed);
    };
    // Writing the page for a copy is no save: what the page has not saved
    // stays unsaved.
    const uint32_t unsaved = page.unsavedChanges;
    *result = writeText(
        page.GetPath(), [&](IEosStream* stream) { return WritePage(stream, profile, version); }, kCopyWritePage);
    page.unsavedChanges = unsaved;
    if (*result != EngineResult::kOk)
        return nullptr;
    if (page.m_resources != nullptr) {
        for (CXEKResourcePart* part : page.m_resources->parts) {
            CXEKResourcePartElement* element = part != nullptr ? part->EnsureElement() : nullptr;
            if (element == nullptr) {
                *result = EngineResult::kOutOfMemory;
                return nullptr;
            }
            *result = writeText(
                part->GetPartName(), [&](IEosStream* stream) { return element->WriteRes(stream, profile, version); },
                kCopyWriteResources);
            if (*result != EngineResult::kOk)
                return nullptr;
        }
    }
    std::unique_ptr<CXEKPage> copy(new (std::nothrow) CXEKPage(doc, page.GetPageIndex(), page.GetPath().GetString()));
    if (copy == nullptr) {
        *result = EngineResult::kOutOfMemory;
        return nullptr;
    }
    copy->pageNumber = page.pageNumber;
    copy->m_partTexts = &texts;
    *result = copy->EnsureLevel(2);
    copy->m_partTexts = nullptr;
    if (*result != EngineResult::kOk) {
        *result = Propagate(*result, kCopyRead);
        return nullptr;
    }
    // The text names the files added since the last save only by path: the
    // copy takes their content too, so that it stores them itself even when
    // this page or its resources go before the save.
    if (page.m_resources != nullptr && copy->m_resources != nullptr) {
        for (CXEKResourcePart* part : page.m_resources->parts) {
            const CXEKResourcePartElement* element = part->EnsureElement();
            for (CXEKResourcePart* twin : copy->m_resources->parts) {
                if (twin == nullptr || twin->GetPartName() != part->GetPartName())
                    continue;
                if ((*result = element->HandAddedFilesTo(*twin)) != EngineResult::kOk)
                    return nullptr;
                break;
            }
        }
    }
    return copy.release();
}
