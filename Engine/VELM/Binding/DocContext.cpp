#include "Engine/VELM/Binding/DocContext.h"

#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/XmlHelper.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/FontManager.h"
#include "Engine/VELM/PageContent/IDMap.h"
#include "Engine/VELM/Structure/PartNamer.h"
#include "Engine/VELM/Structure/SecurityPart.h"
#include "Engine/VELM/Structure/StructureDoc.h"

using EngineResult::Location;

namespace {

constexpr int kDocContextFile = EngineResult::LocationFile::kXEKDocContext;
constexpr int kFontCacheOpenFailed = Location(kDocContextFile, 10);

// Millimetres per typographic point.
constexpr double kPointMillimetres = 0.35277777777777775;
constexpr double kDocContextDefaultUnit = 0.1;

} // namespace

CXEKDocContext::CXEKDocContext(const wchar_t* workingDirectory) : m_workingDirectory(workingDirectory) {}

CXEKDocContext::~CXEKDocContext()
{
    DestroyXmlHelper();
    ReleasePartNamer();
    ReleaseFontManager();
    m_schemaRecord.reset();
    delete m_spareXmlParser.exchange(nullptr);
    if (m_idMap != nullptr) {
        m_idMap->Destroy();
        delete m_idMap;
        m_idMap = nullptr;
    }
    m_modifiedNodes.clear();
}

int CXEKDocContext::SetPackage(CVPKPackage* package)
{
    auto* namer = new (std::nothrow) CXEKPartNamer(package);
    if (namer == nullptr)
        return EngineResult::kOutOfMemory;
    delete m_partNamer;
    m_partNamer = namer;
    m_sourcePackage = package;
    return EngineResult::kOk;
}

void CXEKDocContext::ReleasePartNamer()
{
    delete m_partNamer;
    m_partNamer = nullptr;
}

void CXEKDocContext::SetFormat(int32_t version, int32_t profile)
{
    m_formatVersion = version;
    m_profile = profile;
    // The package picks its binary schema by the pair.
    if (m_sourcePackage != nullptr)
        m_sourcePackage->SetFormat(profile, version);
    m_schemaSet = CXEKSchemaSet::Get(version, profile);
}

CVPKPackage* CXEKDocContext::GetTargetPackage() const
{
    return m_targetPackage != nullptr ? m_targetPackage : m_sourcePackage;
}

void CXEKDocContext::SetUnit(double millimetres)
{
    if (!(std::fabs(millimetres) >= 0.0001) || millimetres < 0)
        millimetres = kDocContextDefaultUnit;
    m_unit = millimetres;
    m_pointsFactor = kPointMillimetres / millimetres;
}

int32_t CXEKDocContext::NextUnitID()
{
    if (m_idMap == nullptr)
        return 0;
    return ++m_idMap->counter;
}

int32_t CXEKDocContext::GetMaxUnitID() const { return m_idMap != nullptr ? m_idMap->counter : 0; }

int32_t CXEKDocContext::NewUnitID()
{
    if (m_formatVersion > kXEKFormat10)
        return NextUnitID();
    return --m_tempUnitID;
}

void CXEKDocContext::MergeTempUnitIDs()
{
    if (m_idMap != nullptr)
        m_idMap->counter -= m_tempUnitID;
    m_tempUnitID = 0;
}

CXEKIDMap* CXEKDocContext::AttachMaxUnitID(int32_t value)
{
    if (m_idMap == nullptr) {
        m_idMap = new (std::nothrow) CXEKIDMap();
        if (m_idMap == nullptr)
            return nullptr;
        m_idMap->Init(value);
    }
    m_idMap->counter = value;
    return m_idMap;
}

void CXEKDocContext::AddModifiedNode(CXEKNode* node) { m_modifiedNodes.insert(node); }

void CXEKDocContext::RemoveModifiedNode(CXEKNode* node) { m_modifiedNodes.erase(node); }

void CXEKDocContext::NotifyStructureChanged()
{
    if (m_structureDoc == nullptr)
        return;
    CXEKStructureDocElement* element = m_structureDoc->EnsureElement();
    if (element != nullptr)
        element->Reload();
}

void CXEKDocContext::UnloadStructureContent(int mode)
{
    if (m_structureDoc != nullptr)
        m_structureDoc->UnloadContent(mode);
}

CXEKPartKey CXEKDocContext::GetPartKey(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (m_securityPart != nullptr)
        m_securityPart->GetPartKey(segment, partPath, defaultSegment, &key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKey() const
{
    CXEKPartKey key;
    if (m_securityPart != nullptr)
        m_securityPart->GetBaseKey(&key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKSecurityPart* CXEKDocContext::GetSecurity() const
{
    // Also while the document is written into another package: its copy
    // keeps the security part, and its parts are enciphered there as here.
    if (m_securityPart == nullptr)
        return nullptr;
    CXEKSecurityPart* copy = m_securityPart->GetEditCopy();
    return copy != nullptr ? copy : m_securityPart;
}

CXEKPartKey CXEKDocContext::GetPartKeyIfActive(int segment, const wchar_t* partPath, int defaultSegment) const
{
    CXEKPartKey key;
    if (CXEKSecurityPart* security = GetSecurity())
        security->GetPartKey(segment, partPath, defaultSegment, &key.keyBytes, &key.keyLength, &key.method);
    return key;
}

CXEKPartKey CXEKDocContext::GetBaseKeyIfActive() const
{
    CXEKPartKey key;
    if (CXEKSecurityPart* security = GetSecurity())
        security->GetBaseKey(&key.keyBytes, &key.keyLength, &key.method);
    return key;
}

int CXEKDocContext::CreateFontManager()
{
    if (m_fontCache != nullptr)
        return EngineResult::kOk;
    CXEKFontCache* cache = CXEKFontCache::Create();
    if (cache == nullptr)
        return EngineResult::kOutOfMemory;
    cache->owner = this;
    const int opened = cache->Open();
    if (opened != EngineResult::kOk) {
        delete cache;
        return EngineResult::Propagate(opened, kFontCacheOpenFailed);
    }
    cache->PassContextValue(m_workingDirectory.GetString());
    m_fontCache = cache;
    return EngineResult::kOk;
}

int CXEKDocContext::ReleaseFontManager()
{
    if (m_fontCache != nullptr) {
        m_fontCache->Close();
        delete m_fontCache;
        m_fontCache = nullptr;
    }
    return EngineResult::kOk;
}

int CXEKDocContext::CreateXmlHelper()
{
    if (m_xmlHelper != nullptr)
        return EngineResult::kOk;
    m_xmlHelper = new (std::nothrow) CXEKXmlHelper();
    return m_xmlHelper != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

void CXEKDocContext::DestroyXmlHelper()
{
    delete m_xmlHelper;
    m_xmlHelper = nullptr;
}
