/*
 * Ties a template entry of the document to the page read from its content part. The entry and its
 * companion element answer for each other through QueryInterface, and the companion's setters
 * write into the entry and then mark the change. EnsureLoaded or AdoptPage fills the single page
 * slot; once filled it is not replaced, and the destructor deletes it.
 */
#include "Engine/VELM/Document/TemplatePage.h"

#include <memory>
#include <new>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"

namespace {

constexpr int kTemplatePageInterfaceId = 76;
constexpr int kTemplatePageElementId = 153;
// Level 2: the content and the resources it draws with.
constexpr int kLoadedLevel = 2;

} // namespace

CXEKTemplatePage* CXEKTemplatePage::Create() { return new (std::nothrow) CXEKTemplatePage(); }

CXEKTemplatePage::~CXEKTemplatePage() { delete m_page; }

CXEKElement* CXEKTemplatePage::GetElement() { return EnsureElement(); }

CXEKTemplatePageElement* CXEKTemplatePage::EnsureElement() { return EnsureCompanion<CXEKTemplatePageElement>(); }

void* CXEKTemplatePage::QueryInterface(int interfaceId)
{
    if (interfaceId == kTemplatePageElementId)
        return EnsureElement();
    if (interfaceId == kTemplatePageInterfaceId || interfaceId == kXEKResourceInterfaceId)
        return this;
    return CXEKIdObject::QueryInterface(interfaceId);
}

int CXEKTemplatePage::EnsureLoaded(CXEKDoc* doc)
{
    if (m_page != nullptr)
        return EngineResult::kOk;
    // Tested before doc, so after a failed load even a call without a document gets the load code.
    if (m_loadFailure != EngineResult::kOk)
        return m_loadFailure;
    if (doc == nullptr)
        return EngineResult::kInvalidArgument;
    // An attach failure is not remembered, unlike a load failure: the next call tries again.
    if (const int attached = SetParent(doc); attached != EngineResult::kOk)
        return EngineResult::Propagate(attached, kAttachFailed);
    // Held here until the load succeeds, so a half-read page is freed on the way out and never
    // reaches m_page.
    std::unique_ptr<CXEKPage> page(new (std::nothrow) CXEKPage(doc, 0, baseLoc.GetString()));
    if (page == nullptr)
        return EngineResult::kOutOfMemory;
    const int loaded = page->LoadContent(kLoadedLevel);
    if (loaded != EngineResult::kOk) {
        m_loadFailure = EngineResult::Propagate(loaded, kLoadFailed);
        return m_loadFailure;
    }
    m_page = page.release();
    return EngineResult::kOk;
}

int CXEKTemplatePage::AdoptPage(CXEKPage* page)
{
    // On refusal the caller still owns the page. One adopted after a failed load counts, because
    // EnsureLoaded looks at m_page before the remembered failure.
    if (page == nullptr || m_page != nullptr)
        return EngineResult::kInvalidArgument;
    m_page = page;
    return EngineResult::kOk;
}

void* CXEKTemplatePageElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kTemplatePageElementId)
        return this;
    if (interfaceId == kTemplatePageInterfaceId)
        return m_owner;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

void CXEKTemplatePageElement::SetName(const wchar_t* value)
{
    Entry().name = value != nullptr ? value : L"";
    SetModified();
}

void CXEKTemplatePageElement::SetZOrderType(int value)
{
    Entry().zOrderType = value;
    SetModified();
}
