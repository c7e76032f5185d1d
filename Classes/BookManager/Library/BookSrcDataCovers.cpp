// Book covers: the sizes the kit is asked for, the fitting of a book's own
// cover, the default cover (the format's tint, the title and the format
// drawn over the bundle's picture), the lock badge, and the JPEG written
// for the shelf. Covers are drawn with views outside any window, on the
// caller's thread (the rescan's background thread too).
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookManager/Library/UIImageExt.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Snapshot.h"

namespace {

// The shelf's cover box, in points.
constexpr double kCoverWidth = 120, kCoverHeight = 160;
// The EPUB box only sets the size asked of the kit. Fitting a picture afterwards goes through
// coverScaledSize, which uses the 120 by 160 box for every format.
constexpr double kEpubCoverWidth = 135, kEpubCoverHeight = 175;

pf::CSize Size(double w, double h) { return pf::CSize{static_cast<float>(w), static_cast<float>(h)}; }

// There are just two steps: a scale of 1 gives 1.0 and anything above it gives 2.0, so a screen of
// scale 3 still gets covers of double size.
double ScreenFactor() { return pf::ScreenScale() > 1 ? 2.0 : 1.0; }

// The default cover's tint by the book's format; none for TXT and others.
std::optional<pf::CColor> TintOf(std::u16string_view path)
{
    // A path with no known format compares unequal to each name below and ends at nullopt, which
    // leaves the base picture untinted.
    const BookText format = BookFormatOfPath(path);
    if (format == u"VELM")
        return pf::CColor{93 / 255.0f, 120 / 255.0f, 63 / 255.0f, 1};
    if (format == u"EPUB")
        return pf::CColor{72 / 255.0f, 0.5235294f, 0.5588235f, 1};
    if (format == u"PDF")
        return pf::CColor{96 / 255.0f, 72 / 255.0f, 120 / 255.0f, 1};
    return std::nullopt;
}

std::u16string UpperExtension(std::u16string_view path)
{
    // A dot counts only after the last slash: "/a.b/book" has its dot at 2 and its slash at 4, so
    // there is no extension, while "/a/book.epub" gives "EPUB".
    const size_t dot = path.find_last_of(u'.');
    const size_t slash = path.find_last_of(u'/');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    return pf::ToUpper(path.substr(dot + 1));
}

std::shared_ptr<pf::CLabel> CoverLabel(const pf::CRect& frame, const std::string& font, double size,
                                       std::u16string text)
{
    auto label = pf::CLabel::Create(frame);
    label->SetBackgroundColor(pf::ClearColor());
    label->SetTextColor(pf::CColor{1, 1, 1, 1});
    label->SetFont(pf::CFont::Named(font, size));
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    pf::CTextStyle style = label->Style();
    style.lineBreak = pf::ELineBreakMode::kCharWrap;
    style.numberOfLines = 0;
    label->SetStyle(style);
    label->SetText(std::move(text));
    return label;
}

} // namespace

pf::CSize BookSrcData::velmPdfCoverSize()
{
    const double s = ScreenFactor();
    return Size(kCoverWidth * s, kCoverHeight * s);
}

pf::CSize BookSrcData::epubCoverSize()
{
    const double s = ScreenFactor();
    return Size(kEpubCoverWidth * s, kEpubCoverHeight * s);
}

// Gives the pixel size to fit a picture to, or nullopt when it should stay as it is. With a factor
// of 2, a 300 by 400 picture takes the height rule and becomes 240 by 320; a 400 by 300 one takes
// the width rule and becomes 240 by 180. A 100 by 150 picture fits the box and yields nullopt.
std::optional<pf::CSize> BookSrcData::coverScaledSize(pf::CSize image)
{
    const double s = ScreenFactor();
    const double w = image.width, h = image.height;
    // Written as negated comparisons so that NaN is turned away together with zero and negative
    // sides, before either is used as a divisor.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    if (h > w && h > kCoverHeight)
        return Size(kCoverHeight / h * w * s, kCoverHeight * s);
    // Upright pictures can get here too: 150 by 155 is not over 160 high but is over 120 wide, so
    // the width decides.
    if (w > kCoverWidth)
        return Size(kCoverWidth * s, kCoverWidth / w * h * s);
    return std::nullopt;
}

pf::CImage BookSrcData::getBookDefaultCoverImage(const std::u16string& title, const std::u16string& bookPath) const
{
    const double d = ScreenFactor();
    const bool tablet = ORGloble::isTablet();
    pf::CImage base = pf::CImage::Named(tablet ? "DefaultCover~ipad.png" : "DefaultCover.png");
    if (!base)
        return {};
    if (const std::optional<pf::CColor> tint = TintOf(bookPath))
        base = imageWithTintColor(base, *tint);
    const pf::CSize size = base.Size();
    // The phone picture is enlarged twice as much as the tablet one. The label frames and fonts
    // below scale with d alone, so a change to this factor moves the picture and the text apart.
    const double factor = tablet ? d : 2 * d;
    const double width = factor * size.width, height = factor * size.height;
    auto canvas = pf::CView::Create(pf::MakeRect(0, 0, width, height));
    auto picture = pf::CImageView::Create(base);
    picture->SetFrame(pf::MakeRect(0, 0, width, height));
    picture->SetContentMode(pf::EContentMode::kScaleToFill);
    canvas->AddSubview(picture);
    // The picture was added first, so both labels lie over it. The title starts at 35d and is 50d
    // narrower than the canvas, which leaves 15d free on its right.
    canvas->AddSubview(
        CoverLabel(pf::MakeRect(35 * d, 75 * d, width - 50 * d, 100 * d), "HelveticaNeue-Bold", 30 * d, title));
    canvas->AddSubview(
        CoverLabel(pf::MakeRect(15 * d, 250 * d, width - 15 * d, 38 * d), "Georgia", 30 * d, UpperExtension(bookPath)));
    // The canvas is already measured with the screen factor, so the snapshot is taken at scale 1;
    // another scale would multiply the size a second time.
    return getImageFromView(*canvas);
}

pf::CImage BookSrcData::getSecrecyCoverImage(const pf::CImage& image)
{
    if (!image)
        return {};
    const pf::CImage badge = pf::CImage::Named("secrecy.png");
    // Without the badge, or without a drawing context below, the plain cover is returned, so a
    // locked book still has a picture.
    if (!badge)
        return image;
    const pf::CSize size = image.Size();
    if (!pf::BeginImageContext(size, false, image.Scale()))
        return image;
    pf::CGraphicsContext& context = *pf::CurrentContext();
    context.DrawImageUpright(pf::MakeRect(0, 0, size.width, size.height), image);
    // The badge fills the last fifth of both axes and is stretched to it: on a 240 by 320 cover it
    // starts at 192, 256 and measures 48 by 64.
    context.DrawImageUpright(pf::MakeRect(0.8 * size.width, 0.8 * size.height, 0.2 * size.width, 0.2 * size.height),
                             badge);
    // The result has to be taken while the context is still current, so this comes before
    // EndImageContext.
    pf::CImage result = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return result;
}

pf::CImage BookSrcData::getImageFromView(pf::CView& view) { return pf::SnapshotView(view, 1); }

void BookSrcData::writeCover(const pf::CImage& image, const std::u16string& coverPath, BookInfo& book)
{
    // The path is recorded before any check, so the book carries it even if there is no image or
    // the encoding fails; in those cases a file already at that path is left untouched.
    book.setCoverPath(coverPath);
    if (!image)
        return;
    pf::CImage flat = image;
    if (!image.IsOpaque()) {
        // JPEG keeps no alpha: see-through parts would come out black.
        const pf::CSize size = image.Size();
        if (!pf::BeginImageContext(size, true, image.Scale()))
            return;
        pf::CGraphicsContext& context = *pf::CurrentContext();
        // White has to go down before the picture is drawn, so that its see-through parts blend
        // with white.
        context.SetFillColor(pf::CColor{1, 1, 1, 1});
        context.FillRect(pf::MakeRect(0, 0, size.width, size.height));
        context.DrawImageUpright(pf::MakeRect(0, 0, size.width, size.height), image);
        flat = pf::ImageFromCurrentImageContext();
        pf::EndImageContext();
    }
    std::vector<uint8_t> jpeg;
    if (pf::EncodeJPEG(flat, 1.0, &jpeg) != 0)
        return;
    pf::WriteFileAtomically(pf::ToUTF8(coverPath),
                            std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
}
