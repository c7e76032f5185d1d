// A template page entry of the document: the part that holds the template's
// content, its name and layering, and the page loaded from the part the
// first time it is asked for.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKDoc;
class CXEKPage;
class CXEKTemplatePageElement;

class CXEKTemplatePage final : public CXEKIdObject {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKTemplatePage;
    static constexpr int kAttachFailed = EngineResult::Location(kFile, 1);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 2);

    // An entry with empty strings, ZOrderType 1 and no page; null without
    // memory.
    static CXEKTemplatePage* Create();
    ~CXEKTemplatePage() override;

    int GetResourceKind() const override { return kXEKKindTemplatePage; }
    CXEKElement* GetElement() override;
    CXEKTemplatePageElement* EnsureElement();
    // 153 the companion (made on demand), 76 and 22 the entry; others as an
    // ID object.
    void* QueryInterface(int interfaceId) override;

    // Loads the page from its part once: 0 when loaded, 5 without a
    // document, 8 without memory, else the attach or load code. A load that
    // failed keeps no page, and every later call answers its code again
    // instead of handing out a half-read page.
    int EnsureLoaded(CXEKDoc* doc);
    // Null until loaded.
    CXEKPage* GetPage() const { return m_page; }
    // A page made in memory for a new template entry becomes its page.
    int AdoptPage(CXEKPage* page);
    const wchar_t* GetName() const { return name.GetString(); }
    int GetZOrderType() const { return zOrderType; }

    // The content part's path.
    CWideString baseLoc;
    CWideString name;
    // 0 foreground, 1 background, which an entry without ZOrderType is.
    int32_t zOrderType = 1;

private:
    CXEKPage* m_page = nullptr;
    int m_loadFailure = EngineResult::kOk;
};

// The companion of a template page entry: its two edits.
class CXEKTemplatePageElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;

    void* QueryInterface(int interfaceId) override;
    void SetName(const wchar_t* value);
    void SetZOrderType(int value);

private:
    CXEKTemplatePage& Entry() const { return *static_cast<CXEKTemplatePage*>(m_owner); }
};
