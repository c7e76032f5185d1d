/*
 * Stands in for the book during a chapter layout: it answers the layout's questions about fonts,
 * image sizes and display stores, and keeps what the layout hands back for the test to read. Pages
 * and chapters count from 1; page objects, anchors and pictures pass through EnsurePages, which
 * remembers the highest page of each chapter. The host owns the records until Clear or its own
 * end. One of two factories sets the font engine and the font references that GetFont gives out.
 */
#include "support/epub/EpubLayoutHost.h"

#include <sys/stat.h>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Render/Image/DrawStreamAdapter.h"
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/RasterBitmap.h"
#include "support/fonts/LayoutDoubles.h"

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kDejaVuBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr char kDejaVuOblique[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
constexpr char kWenQuanYi[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr int kFontWestern = 1;
constexpr int kFontCjk = 2;

bool Exists(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0;
}

// Widens byte by byte, which is right only for ASCII such as the font paths above.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

} // namespace

std::unique_ptr<CEpubLayoutHost> CEpubLayoutHost::WithTestFonts()
{
    std::unique_ptr<CEpubLayoutHost> host(new CEpubLayoutHost());
    host->m_engine = std::make_unique<layouttest::CTestLayoutFontEngine>();
    host->m_refKind = kFontByName;
    host->m_western = host->m_westernBold = host->m_westernItalic = L"Serif";
    host->m_cjk = L"CJK";
    return host;
}

std::unique_ptr<CEpubLayoutHost> CEpubLayoutHost::WithSystemFonts(int dpi)
{
    if (!Exists(kDejaVu) || !Exists(kDejaVuBold) || !Exists(kDejaVuOblique) || !Exists(kWenQuanYi))
        return nullptr;
    std::unique_ptr<CEpubLayoutHost> host(new CEpubLayoutHost());
    auto engine = std::make_unique<CMPFontEngine>(kLayoutUnitPixel, dpi);
    if (engine->InitEngine() != 0)
        return nullptr;
    host->m_engine = std::move(engine);
    host->m_dpi = dpi;
    host->m_refKind = kFontByFile;
    host->m_western = Wide(kDejaVu);
    host->m_westernBold = Wide(kDejaVuBold);
    host->m_westernItalic = Wide(kDejaVuOblique);
    host->m_cjk = Wide(kWenQuanYi);
    return host;
}

CEpubLayoutHost::~CEpubLayoutHost() = default;

EPKDisplayStore* CEpubLayoutHost::GetDisplayStore(int chapter)
{
    // Indexing makes the store on first request. Map nodes do not move, so the pointer stays good
    // while other chapters are added, until Clear.
    return m_withoutStores ? nullptr : &m_stores[chapter];
}

void CEpubLayoutHost::AddLink(const EPKLinkRef*, int value, int)
{
    if (value != 0)
        ++m_links;
}

bool CEpubLayoutHost::EnsurePages(int page, int chapter)
{
    if (page < 1 || chapter < 1)
        return false;
    // A new chapter starts at 0 and the mark only rises: told of page 3 and then 2, it stays 3.
    int& told = m_told[chapter];
    told = std::max(told, page);
    return true;
}

bool CEpubLayoutHost::AddPageObject(int page, int chapter, std::unique_ptr<EPKPageObject> object)
{
    // EnsurePages runs first, so a null object on a valid page still raises the chapter's highest
    // page.
    if (!EnsurePages(page, chapter) || !object)
        return false;
    m_objects[{chapter, page}].push_back(std::move(object));
    return true;
}

bool CEpubLayoutHost::AddAnchor(int page, int chapter, std::unique_ptr<EPKAnchorRecord> record)
{
    if (!EnsurePages(page, chapter) || !record)
        return false;
    m_anchors[chapter].push_back(std::move(record));
    return true;
}

const CEpubLayoutHost::Anchors& CEpubLayoutHost::AnchorsOf(int chapter) { return m_anchors[chapter]; }

const EPKAnchorRecord* CEpubLayoutHost::AnchorFrom(int chapter, int item)
{
    const EPKAnchorRecord* found = nullptr;
    // The records need not be in item order, so the whole list is scanned. For item 5 among (item
    // 7, page 2), (9, 1) and (7, 1) the answer is (7, 1). The host keeps ownership of the record.
    for (const auto& a : m_anchors[chapter]) {
        if (a->item >= item &&
            (found == nullptr || a->item < found->item || (a->item == found->item && a->page < found->page)))
            found = a.get();
    }
    return found;
}

int CEpubLayoutHost::RegisterImage(int, const EPKImageRef& image)
{
    m_registered.insert(image.path.GetString());
    return 0;
}

IHTMLBlockProcessor* CEpubLayoutHost::CreateBlockProcessor(void* feeder, ItemCallback callback)
{
    const __MP_BOX rect{0, 0, 100, 100};
    IHTMLBlockProcessor* processor =
        CreateHTMLBlockProcessor(&rect, kLayoutUnitPixel, m_dpi, feeder, callback, m_engine.get());
    if (processor != nullptr) {
        // Counted up only when one was made, and down only for a non-null pointer, so the live
        // count is back at 0 once each processor has been returned.
        ++m_processorsMade;
        ++m_processorsLive;
    }
    return processor;
}

int CEpubLayoutHost::DestroyBlockProcessor(IHTMLBlockProcessor* processor)
{
    if (processor != nullptr)
        --m_processorsLive;
    return DestroyHTMLBlockProcessor(processor);
}

// Charset 134 gets the CJK face whatever the style, other charsets a Western one. out.font points
// into the host's own strings, so it must not outlive the host.
int CEpubLayoutHost::GetFont(EPKFontFields& out, const CEPKStyle* style, int charset, bool)
{
    out.refKind = m_refKind;
    out.handle = 0;
    if (charset == m_lost) {
        out.font = nullptr;
        return 0;
    }
    if (charset == 134) {
        out.font = m_cjk.c_str();
        return kFontCjk;
    }
    out.font = m_western.c_str();
    // Weight is tested first and there is no bold italic face: 700 with FontStyle 2 gives the bold
    // one, 400 with FontStyle 2 the italic.
    if (style != nullptr && style->Font != nullptr) {
        if (style->Font->Weight > 400)
            out.font = m_westernBold.c_str();
        else if (style->Font->FontStyle == 2 || style->Font->FontStyle == 3)
            out.font = m_westernItalic.c_str();
    }
    return kFontWestern;
}

bool CEpubLayoutHost::GetImageSize(const EPKImageRef& image, int& width, int& height)
{
    const std::wstring key = image.path.GetString();
    auto found = m_imageSizes.find(key);
    if (found == m_imageSizes.end()) {
        // Stays 0 by 0 if a step below fails, and is cached like a real size, so a missing or
        // undecodable image is tried once and answers false from then on.
        std::pair<int, int> size{0, 0};
        const wchar_t* file = nullptr;
        if (m_package != nullptr && m_package->ExtractEntry(key.c_str(), &file) == 0 && file != nullptr) {
            const EosFileStreamParam param{file, 0};
            IEosStream* opened = nullptr;
            if (CreateStream(&opened, kEosStreamFile, &param, kEosOpenRead) == 0) {
                CRasterBitmap bitmap;
                {
                    // This inner scope drops the adapter's reference before ReleaseStream lets go
                    // of the file stream it was built on.
                    CImageStreamRef stream(new CDrawStreamAdapter(opened));
                    if (DecodeImageStream(stream.Get(), &bitmap, CImageDecoder::kDecodeBounds))
                        size = {bitmap.Width(), bitmap.Height()};
                }
                ReleaseStream(&opened);
            }
        }
        found = m_imageSizes.emplace(key, size).first;
    }
    width = found->second.first;
    height = found->second.second;
    return width > 0 && height > 0;
}

bool CEpubLayoutHost::PlaceImage(int page, int chapter, const EPKSvgPicture*, const EPKPlaceRect& rect)
{
    if (!EnsurePages(page, chapter))
        return false;
    m_placed.emplace_back(page, rect);
    return true;
}

const CEpubLayoutHost::Objects* CEpubLayoutHost::PageObjects(int chapter, int page) const
{
    auto it = m_objects.find({chapter, page});
    return it == m_objects.end() ? nullptr : &it->second;
}

int CEpubLayoutHost::PagesTold(int chapter) const
{
    auto it = m_told.find(chapter);
    return it == m_told.end() ? 0 : it->second;
}

std::wstring CEpubLayoutHost::PageText(int chapter, int page) const
{
    std::wstring text;
    if (const Objects* objects = PageObjects(chapter, page)) {
        for (const auto& object : *objects) {
            if (object->kind != EPKPageObjectKind::kText)
                continue;
            const auto& t = static_cast<const EPKTextObject&>(*object);
            if (t.text != nullptr)
                text.append(t.text, static_cast<size_t>(t.placed));
        }
    }
    return text;
}

// Frees the objects, anchors and stores, so pointers to them got earlier go bad. Fonts, package,
// cached image sizes and processor counts stay.
void CEpubLayoutHost::Clear()
{
    m_objects.clear();
    m_anchors.clear();
    m_told.clear();
    m_stores.clear();
    m_placed.clear();
    m_registered.clear();
    m_links = 0;
}
