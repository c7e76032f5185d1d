#include "Engine/PDF/Document/Page.h"

#include <new>

#include "Engine/PDF/Core/RenderCacheEnumerator.h"
#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/PageTreeNode.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMillimetresPerInch = 25.4;

} // namespace

CDPKPage::CDPKPage(CDPKParser* parser, const CDPKValue& dictionary, CDPKPageTreeNode* parent, int index,
                   CDPKResourceCache* resources, DPKCatalogState* document)
    : m_parser(parser), m_dictionary(dictionary), m_parent(parent), m_index(index), m_sharedResources(resources),
      m_lock(MutexCreate()), m_renderCache(new (std::nothrow) CDPKRenderCache(index)), m_document(document)
{
}

CDPKPage::~CDPKPage()
{
    m_dictionary.Drop();
    m_annots.Drop();
    m_contents.Drop();
    m_resources.Drop();
    m_attributes.reset();
    m_renderCache.reset();
    FreeOptionalContent();
    MutexDestroy(m_lock);
}

void* CDPKPage::GetInterface(int id)
{
    if (id == kDPKPageInterfaceObject)
        return this;
    if (id == kDPKPageInterfacePage)
        return static_cast<IDPKPage*>(this);
    return nullptr;
}

int CDPKPage::EnsureAttributes()
{
    if (m_attributesReady == 0) {
        const CDPKPageAttributes* inherited = m_parent != nullptr ? m_parent->Attributes() : nullptr;
        m_attributes = std::make_unique<CDPKPageAttributes>(inherited, m_dictionary);
        if (m_attributes->GetUsesBlendModes())
            m_needsGroup = 1;
        if (m_renderCache != nullptr)
            m_renderCache->SetGroupFlag(m_needsGroup != 0);
        m_attributesReady = 1;
    }
    return 1;
}

int CDPKPage::Load()
{
    EnsureAttributes();
    if (m_contentLoaded != 0)
        return 1;
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr || !dict->HasType(DPKNames::Page))
        return 0;
    dict->Get(m_contents, DPKNames::Contents);
    if (!m_contents.IsArray() && !m_contents.IsStream()) {
        m_contents.Drop();
        return 0;
    }
    dict->Get(m_resources, DPKNames::Resources);
    if (!m_resources.IsDict()) {
        m_resources = m_attributes->GetResources();
        if (!m_resources.IsDict()) {
            m_resources.Drop();
            return 0;
        }
    }
    if (m_annots.IsNone())
        dict->Get(m_annots, DPKNames::Annots);
    if (m_ocEntries.empty())
        ReadOptionalContent();
    m_contentLoaded = 1;
    return 1;
}

int CDPKPage::GetBox(int kind, DPKRect* rectangle)
{
    if (m_attributes == nullptr)
        return 0;
    if (rectangle != nullptr)
        m_attributes->GetBox(kind, *rectangle);
    return 1;
}

void CDPKPage::GetOrientedBox(int kind, DPKRect* rectangle) const
{
    if (m_attributes != nullptr && rectangle != nullptr)
        m_attributes->GetOrientedBox(kind, *rectangle);
}

int CDPKPage::GetRotation()
{
    return m_attributes != nullptr ? m_attributes->Rotate() : 0;
}

double CDPKPage::GetUserScale()
{
    return UserUnit() / kPointsPerInch;
}

int CDPKPage::ScaleLength(double* values)
{
    values[0] = values[0] * UserUnit() / kPointsPerInch;
    return 1;
}

int CDPKPage::ScaleLengthMM(double* values)
{
    values[0] = values[0] * UserUnit() / kPointsPerInch * kMillimetresPerInch;
    return 1;
}

int CDPKPage::UnscaleLength(double* values)
{
    values[0] = values[0] * kPointsPerInch / UserUnit();
    return 1;
}

int CDPKPage::UnscaleLengthMM(double* values)
{
    values[0] = values[0] * kPointsPerInch / UserUnit() / kMillimetresPerInch;
    return 1;
}

// The point and rectangle forms go through the page's own length operation.
int CDPKPage::ScalePoint(double* values)
{
    ScaleLength(values);
    return ScaleLength(values + 1);
}

int CDPKPage::ScaleRect(double* values)
{
    ScalePoint(values);
    return ScalePoint(values + 2);
}

int CDPKPage::ScalePointMM(double* values)
{
    ScaleLengthMM(values);
    return ScaleLengthMM(values + 1);
}

int CDPKPage::ScaleRectMM(double* values)
{
    ScalePointMM(values);
    return ScalePointMM(values + 2);
}

int CDPKPage::UnscalePoint(double* values)
{
    UnscaleLength(values);
    return UnscaleLength(values + 1);
}

int CDPKPage::UnscaleRect(double* values)
{
    UnscalePoint(values);
    return UnscalePoint(values + 2);
}

int CDPKPage::UnscalePointMM(double* values)
{
    UnscaleLengthMM(values);
    return UnscaleLengthMM(values + 1);
}

int CDPKPage::UnscaleRectMM(double* values)
{
    UnscalePointMM(values);
    return UnscalePointMM(values + 2);
}

void CDPKPage::ReleaseObject(IDPKEnumerator* object)
{
    delete object;
}

int CDPKPage::ReleaseCaches()
{
    MutexLock(m_lock);
    m_interpreter.ResetState();
    m_renderCache.reset();
    m_textPage.reset();
    m_contentInterpreted = 0;
    MutexUnlock(m_lock);
    return 1;
}

int CDPKPage::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    if (m_document != nullptr) {
        m_document->ClearPageSlot(m_index, this);
        m_document->ForgetPage(this);
    }
    delete this;
    return 0;
}

void CDPKPage::GetObjectRef(int* number, int* generation) const
{
    const CDPKObject* object = m_dictionary.GetObject();
    const bool indirect = object != nullptr && object->IsIndirect();
    if (number != nullptr)
        *number = indirect ? object->GetObjNum() : -1;
    if (generation != nullptr)
        *generation = indirect ? object->GetGenNum() : 0;
}
