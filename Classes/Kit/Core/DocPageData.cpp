/*
 * Makes and copies page descriptors, picking the concrete class from a table of makers indexed by
 * document format. Registration writes that table and sharedWithDocFormat reads it under the same
 * mutex, while PDF bypasses it for the plain class. copyForDocFormat builds on sharedWithDocFormat
 * and then calls the virtual copyDatafrom, so a derived class can bring its own fields along.
 */
#include "Classes/Kit/Core/DocPageData.h"

#include <array>
#include <mutex>

namespace {

constexpr int32_t kDocFormatVELM = 0;
constexpr int32_t kDocFormatPDF = 1;
constexpr int32_t kDocFormatEPUB = 3;

std::shared_ptr<CMKDocPageData> MakePlainPageData() { return std::make_shared<CMKDocPageData>(); }

struct CPageDataMakers {
    std::mutex mutex;
    // Indexed by the format value itself, 0 to 3; slot 1 (PDF) stays null because
    // setMakerForDocFormat refuses it.
    std::array<CMKDocPageData::Maker, kDocFormatEPUB + 1> makers{};
};

CPageDataMakers& Makers()
{
    static CPageDataMakers makers;
    return makers;
}

bool IsDocFormat(int32_t format) { return format >= kDocFormatVELM && format <= kDocFormatEPUB; }

} // namespace

CMKDocPageData::CMKDocPageData() = default;

// Lists just the members whose in-class defaults are not zero (1, 1.0 and 256 x 256).
CMKDocPageData::CMKDocPageData(CZero) : m_nPageNumber(0), m_dDocZoomScale(0), m_szClip{0, 0} {}

std::shared_ptr<CMKDocPageData> CMKDocPageData::initWithPageData(const CMKDocPageData* source)
{
    std::shared_ptr<CMKDocPageData> copy(new CMKDocPageData(CZero{}));
    copy->copyDatafrom(source);
    return copy;
}

void CMKDocPageData::copyDatafrom(const CMKDocPageData* source)
{
    static const CMKDocPageData kZero{CZero{}};
    const CMKDocPageData& from = source != nullptr ? *source : kZero;
    m_nPageNumber = from.m_nPageNumber;
    m_rcPage = from.m_rcPage;
    m_rcViewMinimumPage = from.m_rcViewMinimumPage;
    m_dDocZoomScale = from.m_dDocZoomScale;
    m_nFitType = from.m_nFitType;
    m_nClipType = from.m_nClipType;
    m_szClip = from.m_szClip;
    m_bDrawPart = false;
    m_pathOfImage = from.m_pathOfImage;
    m_prefixOfImage = from.m_prefixOfImage;
}

void CMKDocPageData::setMakerForDocFormat(int32_t docFormat, Maker maker)
{
    if (!IsDocFormat(docFormat) || docFormat == kDocFormatPDF)
        return;
    CPageDataMakers& makers = Makers();
    std::lock_guard<std::mutex> lock(makers.mutex);
    makers.makers[size_t(docFormat)] = maker;
}

std::shared_ptr<CMKDocPageData>
CMKDocPageData::copyForDocFormat(int32_t docFormat, const std::shared_ptr<CMKDocPageData>& source, bool keepDrawPart)
{
    if (!source)
        return nullptr;
    // The size given here is provisional: copyDatafrom replaces both rectangles. An unregistered
    // or unknown format, say 7, gives null and falls back to the plain copy, which leaves rcPart
    // zero and bDrawPart false even with keepDrawPart.
    std::shared_ptr<CMKDocPageData> copy = sharedWithDocFormat(docFormat, source->rcPage().size);
    if (!copy)
        return initWithPageData(source.get());
    // Must come before setBDrawPart, since copyDatafrom clears that flag.
    copy->copyDatafrom(source.get());
    copy->setRcPart(source->rcPart());
    if (keepDrawPart)
        copy->setBDrawPart(source->bDrawPart());
    return copy;
}

std::shared_ptr<CMKDocPageData> CMKDocPageData::sharedWithDocFormat(int32_t docFormat, pf::CSize pageSize)
{
    if (!IsDocFormat(docFormat))
        return nullptr;
    Maker maker = &MakePlainPageData;
    if (docFormat != kDocFormatPDF) {
        CPageDataMakers& makers = Makers();
        std::lock_guard<std::mutex> lock(makers.mutex);
        // Only the pointer is fetched under the lock; the maker runs after its release, so it may
        // use the table itself without deadlock.
        maker = makers.makers[size_t(docFormat)];
    }
    std::shared_ptr<CMKDocPageData> data = maker != nullptr ? maker() : nullptr;
    if (data == nullptr)
        return nullptr;
    const pf::CRect page{{0, 0}, pageSize};
    data->setRcPage(page);
    data->setRcViewMinimumPage(page);
    data->setBDrawPart(false);
    return data;
}
