// The VELM engine's answers that read the book's own data: information and
// cover, and the media objects under a point of a page view.
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Text.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kMediaVideoKind = 18;
constexpr int kMediaAudioKind = 17;
// The largest coordinate or size of a media box, in document units: far
// beyond any page, well inside the view geometry's single precision.
constexpr double kLargestBoxValue = 1e7;

std::u16string MediaText(const wchar_t* text) { return text != nullptr ? pf::FromWide(text) : std::u16string(); }

// The record's extension when it is a plain one: it comes from a part name
// of the book and becomes part of a file name, so anything but letters and
// digits (a "/" or "..") falls back to the default.
std::string VideoExtensionOf(const XEKFileData& data)
{
    std::string out;
    for (int i = 0; i < XEKFileData::kFileTypeSize && data.fileType[i] != 0; ++i) {
        const wchar_t c = data.fileType[i];
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!plain)
            return CMKVELMEngine::kDefaultVideoExtension;
        out.push_back(static_cast<char>(c));
    }
    return out.empty() ? std::string(CMKVELMEngine::kDefaultVideoExtension) : out;
}

} // namespace

template <class T>
T CMKVELMEngine::WithObjectAt(CMKDocPageData* pageData, pf::CPoint point, T empty,
                              const std::function<T(IXEKPage*, const XEKObjectInfo&)>& fn)
{
    if (pageData == nullptr || _pXEKDoc == nullptr)
        return empty;
    // The point is turned into document units before the lock: the fixed
    // strategy reads the page rectangle under it itself.
    const pf::CPoint at = deviceToLogicalPoint(point, pageData->rcPage(), pageData->nPageNumber());
    const std::shared_ptr<CMKLock> lock = CMKLock::sharedInstance();
    const std::lock_guard<CMKPlainLock> render(lock->renderPageLock());
    IXEKPage* page = getPage(pageData->nPageNumber());
    if (page == nullptr)
        return empty;
    XEKObjectInfo info;
    T out = page->GetObjectInfoAt(at.x, at.y, &info) == 1 ? fn(page, info) : empty;
    releasePage(pageData->nPageNumber());
    return out;
}

pf::CRect CMKVELMEngine::hitTestObjectBox(CMKDocPageData* pageData, pf::CPoint point)
{
    return WithObjectAt<pf::CRect>(pageData, point, pf::NullRect(), [](IXEKPage*, const XEKObjectInfo& info) {
        const double* b = info.boundary;
        const double box[4] = {b[0], b[1], std::fabs(b[2] - b[0]), std::fabs(b[3] - b[1])};
        // A box the book makes too large for the view's geometry would lay
        // a player of endless size over the page: it has no box.
        for (const double v : box) {
            if (!std::isfinite(v) || std::fabs(v) > kLargestBoxValue)
                return pf::NullRect();
        }
        return pf::MakeRect(box[0], box[1], box[2], box[3]);
    });
}

pf::CValue CMKVELMEngine::hitTestObject(CMKDocPageData* pageData, pf::CPoint point)
{
    return WithObjectAt<pf::CValue>(pageData, point, pf::CValue(), [](IXEKPage*, const XEKObjectInfo& info) {
        if (info.unitKind != kMediaVideoKind && info.unitKind != kMediaAudioKind)
            return pf::CValue();
        pf::CValue out = pf::CValue::Dictionary();
        out.Set(u"type", pf::CValue::Integer(info.unitKind == kMediaVideoKind ? 2 : 1));
        out.Set(u"id", pf::CValue::Integer(info.unitId));
        return out;
    });
}

std::optional<std::string> CMKVELMEngine::createVideoDataFile(CMKDocPageData* pageData, pf::CPoint point)
{
    using Answer = std::optional<std::string>;
    return WithObjectAt<Answer>(pageData, point, std::nullopt, [](IXEKPage* page, const XEKObjectInfo& info) {
        auto* video = static_cast<IXEKVideo*>(page->QueryObjectUnit(info.objectId, IXEKVideo::kInterfaceId));
        if (video == nullptr)
            return Answer();
        XEKFileData data;
        Answer out;
        if (video->ReadFile(&data) == 0 && data.size >= 1 && data.data != nullptr) {
            pf::CAppContainer container;
            if (container.Open() == 0) {
                const std::string path =
                    container.Caches() + "/" + std::to_string(info.unitId) + "." + VideoExtensionOf(data);
                const std::string_view bytes(reinterpret_cast<const char*>(data.data), data.size);
                if (pf::WriteFileAtomically(path, bytes) == 0)
                    out = path;
            }
        }
        video->FreeFileData(&data);
        return out;
    });
}

pf::CData CMKVELMEngine::getCoverData()
{
    IXEKDocInfo* info = _pXEKFile != nullptr ? _pXEKFile->GetDocInfo(0) : nullptr;
    if (info == nullptr)
        return {};
    XEKFileData cover;
    pf::CData out;
    if (info->GetCover(&cover) == 0 && cover.size > 0 && cover.data != nullptr)
        out.assign(cover.data, cover.data + cover.size);
    info->ReleaseCover(&cover);
    return out;
}

pf::CImage CMKVELMEngine::getCover()
{
    const pf::CData bytes = getCoverData();
    return bytes.empty() ? pf::CImage() : pf::CImage::FromData(bytes.data(), bytes.size());
}

void CMKVELMEngine::getDocInfo(const pf::CValue& dictionary)
{
    IXEKDocInfo* info = _pXEKFile != nullptr ? _pXEKFile->GetDocInfo(0) : nullptr;
    if (info == nullptr)
        return;
    std::u16string title, author, publisher;
    const int count = info->GetCustomInfoCount();
    for (int n = 0; n < count; ++n) {
        XEKCustomItem item;
        if (info->GetCustomInfo(n, &item) != 0 || item.itemName == nullptr || item.itemValue == nullptr)
            continue;
        const std::u16string name = pf::ToLower(MediaText(item.itemName));
        const std::u16string value = MediaText(item.itemValue);
        if (name == u"书名" || name == u"title")
            title = value;
        else if (name == u"作者" || name == u"author")
            author = value;
        else if (name == u"出版社" || name == u"publisher")
            publisher = value;
    }
    if (title.empty() && info->GetTitle() != nullptr)
        title = MediaText(info->GetTitle());
    if (author.empty() && info->GetAuthor() != nullptr)
        author = MediaText(info->GetAuthor());
    dictionary.Set(u"title", pf::CValue::Text(title));
    dictionary.Set(u"author", pf::CValue::Text(author));
    dictionary.Set(u"publisher", pf::CValue::Text(publisher));
    dictionary.Set(u"number", pf::CValue::Integer(_nTotalNumber));
}
