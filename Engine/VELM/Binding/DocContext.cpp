/*
 * Holds what the parts of one document share while they are read or written: source and target
 * package, part namer, schema set, font cache, XML helper, unit and ID counter. SetPackage should
 * come before SetFormat, because SetFormat passes the version and profile on to the source package
 * only if one is set. The cache, helper and ID map are made on request and freed in the
 * destructor; the packages are not freed here.
 */
#include "Engine/VELM/Binding/DocContext.h"

#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Binding/XmlHelper.h"
#include "Engine/VELM/Package/VPKPackage.h"

namespace {

// Millimetres per typographic point.
constexpr double kPointMillimetres = 0.35277777777777775;
constexpr double kDocContextDefaultUnit = 0.1;

constexpr int kDocContextFile = EngineResult::LocationFile::kXEKDocContext;
constexpr int kFontCacheOpenFailed = EngineResult::Location(kDocContextFile, 10);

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

int CXEKDocContext::CreateFontManager()
{
    if (m_fontCache != nullptr)
        return EngineResult::kOk;
    if (m_fontHost == nullptr)
        return EngineResult::kFailed;
    // The member is set only after opening succeeds; a cache that fails to open goes back to the
    // host, so a later call can try again.
    CXEKFontCache* cache = m_fontHost->MakeFontCache(this);
    if (cache == nullptr)
        return EngineResult::kOutOfMemory;
    const int opened = m_fontHost->OpenFontCache(cache, m_workingDirectory.GetString());
    if (opened != EngineResult::kOk) {
        m_fontHost->FreeFontCache(cache);
        return EngineResult::Propagate(opened, kFontCacheOpenFailed);
    }
    m_fontCache = cache;
    return EngineResult::kOk;
}

int CXEKDocContext::ReleaseFontManager()
{
    // A cache is only ever made through the host.
    if (m_fontCache != nullptr && m_fontHost != nullptr)
        m_fontHost->FreeFontCache(m_fontCache);
    m_fontCache = nullptr;
    return EngineResult::kOk;
}

int CXEKDocContext::SetPackage(CVPKPackage* package)
{
    // Made before the old namer is deleted, so running out of memory leaves the previous namer and
    // package in place.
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
    // Written as a negated comparison so that NaN fails it too. Zero, negative and tiny units all
    // become 0.1, which keeps the division below finite; the factor is then about 3.53 units per
    // point.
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
    // Older formats get temporary negative numbers, counting down from the last one, which cannot
    // collide with positive IDs.
    return --m_tempUnitID;
}

void CXEKDocContext::MergeTempUnitIDs()
{
    // The temporary counter is negative, so subtracting raises the maximum: 10 with three
    // temporary IDs (-3) becomes 13.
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
    // An existing map is kept and only its counter is overwritten, even by a smaller value.
    m_idMap->counter = value;
    return m_idMap;
}

void CXEKDocContext::AddModifiedNode(CXEKNode* node) { m_modifiedNodes.insert(node); }

void CXEKDocContext::RemoveModifiedNode(CXEKNode* node) { m_modifiedNodes.erase(node); }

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
