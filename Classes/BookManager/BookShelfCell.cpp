/*
 * Builds a shelf from layered picture views and lays them out for the screen. The constructor cuts
 * the board from the wood picture, loads the rims, glass and shadow and stacks their views, mostly
 * without frames. resizeToCurrentUIInterfaceOrientation then sets the cell's frame and has
 * PlacePieces position the parts and swap the stretchable glass and shadow for drawings at their
 * exact size. All cells share two static states, the random engine for the wood offsets and the
 * store of finished drawings, each behind its own mutex.
 */
#include "Classes/BookManager/BookShelfCell.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <random>

using namespace pf;

namespace {

// The engine starts from random_device, so the boards differ from run to run unless
// seedWoodOffsets restarts it. Hold the mutex around each use of the engine, as drawing a number
// changes its state.
struct CWoodRandom {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
};

CWoodRandom& WoodRandom()
{
    static CWoodRandom random;
    return random;
}

// No background colour, so the transparent parts of a picture let the views behind show through.
std::shared_ptr<CImageView> Piece(const CImage& image)
{
    auto view = std::make_shared<CImageView>(CRect{});
    view->SetImage(image);
    view->SetBackgroundColor(std::nullopt);
    return view;
}

// The stretchable picture drawn once at the size it is shown: a shelf
// scrolls through many screens at one width, and a picture of whole pixels
// draws in one piece where the stretch takes nine. It is drawn when the
// shelf is first drawn: a library covered by the reading screen at once
// never draws it.
CImage DrawFlat(const CImage& stretchable, const CSize& size)
{
    // Without a picture or an area there is nothing to draw, so the stretchable itself goes back.
    if (!stretchable || size.width <= 0 || size.height <= 0) {
        return stretchable;
    }
    // The picture and size are captured by value because the drawing runs after this call has
    // returned.
    CImage flat = DeferredImageFromDrawing(size, false, 0, [stretchable, size](CGraphicsContext& context) {
        context.DrawImageUpright(MakeRect(0, 0, size.width, size.height), stretchable);
    });
    return flat ? flat : stretchable;
}

// Every shelf of a screen shows the same glass and shadow at the same size,
// and each drawing of them costs more than the rest of the shelf: the
// pictures are drawn once a picture, caps, size and screen scale, and the
// shelves share them. The source is kept with its drawing, so its pixels
// (the key) are not freed and reused by another picture.
CImage Flattened(const CImage& stretchable, const CSize& size)
{
    struct Drawn {
        CImage source;
        int leftCap, topCap;
        double width, height;
        float scale;
        CImage flat;
    };
    constexpr size_t kKept = 8;
    static std::mutex mutex;
    static std::deque<Drawn> drawn;
    if (!stretchable) {
        return stretchable;
    }
    const float scale = ScreenScale();
    // Caps and scale belong to the key: the same pixels with other caps stretch differently, and
    // another screen scale needs another number of pixels.
    const auto same = [&](const Drawn& d) {
        return d.source.PixelsKey() == stretchable.PixelsKey() && d.source.Scale() == stretchable.Scale() &&
               d.leftCap == stretchable.LeftCap() && d.topCap == stretchable.TopCap() && d.width == size.width &&
               d.height == size.height && d.scale == scale;
    };
    {
        // The lock covers only the search and is taken again for the insertion, so no thread waits
        // while another is in DrawFlat.
        std::lock_guard<std::mutex> hold(mutex);
        if (auto found = std::find_if(drawn.begin(), drawn.end(), same); found != drawn.end()) {
            return found->flat;
        }
    }
    CImage flat = DrawFlat(stretchable, size);
    std::lock_guard<std::mutex> hold(mutex);
    // Drops the oldest entry before adding, so the store never exceeds eight. A hit does not move
    // its entry, so age counts from insertion and not from last use.
    if (drawn.size() >= kKept) {
        drawn.pop_front();
    }
    drawn.push_back({stretchable, stretchable.LeftCap(), stretchable.TopCap(), size.width, size.height, scale, flat});
    return flat;
}

} // namespace

void BookShelfCell::seedWoodOffsets(unsigned seed)
{
    std::lock_guard<std::mutex> hold(WoodRandom().mutex);
    WoodRandom().engine.seed(seed);
}

int BookShelfCell::nextWoodOffset()
{
    std::lock_guard<std::mutex> hold(WoodRandom().mutex);
    // The remainder is taken before the cast: the engine yields values up to 4294967295, too large
    // for an int, while the remainder is 0 to 999.
    return static_cast<int>(WoodRandom().engine() % kWoodOffsetRange);
}

CImage BookShelfCell::imageFromImage(const CImage& image, const CRect& pixelRect) { return image.Part(pixelRect); }

CImage BookShelfCell::clearRect(const CRect& rect, const CImage& image)
{
    if (!image) {
        return CImage();
    }
    const CSize size = image.Size();
    // When no context could be begun there is none to end, so this return leaves before
    // EndImageContext.
    if (!BeginImageContext(size, false, 0)) {
        return CImage();
    }
    CGraphicsContext* context = CurrentContext();
    context->DrawImageUpright(MakeRect(0, 0, size.width, size.height), image);
    context->ClearRect(rect);
    // The result must be taken while the context is still current, before it is ended.
    CImage result = ImageFromCurrentImageContext();
    EndImageContext();
    return result;
}

BookShelfCell::BookShelfCell(const std::string& reuseIdentifier)
    : CTableViewCell(ETableViewCellStyle::kDefault, reuseIdentifier), m_header(reuseIdentifier == kHeaderIdentifier)
{
    const CDeviceFacts device = CurrentDevice();
    const bool tablet = device.IsTablet();
    if (device.coreFoundationVersion > 793.0) {
        SetBackgroundColor(std::nullopt);
    }
    const CImage wood = CImage::Named(kWoodPicture);
    CRect cut;
    if (m_header) {
        cut = tablet ? MakeRect(0, 1058, 2046, 442) : MakeRect(0, 510, 640, 240);
    } else {
        // Only rows other than the header draw an offset, so a header cell does not advance the
        // random sequence. An offset of 300 on a phone cuts pixel rows 300 to 539.
        m_woodOffset = nextWoodOffset();
        cut = tablet ? MakeRect(0, m_woodOffset, 2046, 442) : MakeRect(0, m_woodOffset, 640, 240);
    }
    CImage left = CImage::Named("BookShelfLeftRim.png");
    CImage right = CImage::Named("BookShelfRightRim.png");
    if (m_header) {
        // The header's wood runs on above: the rims' outer top corners go.
        const double w = tablet ? 17 : 10, h = tablet ? 5 : 3;
        left = clearRect(MakeRect(0, 0, w, h), left);
        // The right rim is cleared at its far end, so its x is counted back from the picture's
        // width in points.
        right = clearRect(MakeRect(right.Size().width - w, 0, w, h), right);
    }
    _shelfLeftRim = Piece(left);
    _shelfRightRim = Piece(right);
    _background = Piece(imageFromImage(wood, cut));
    const double madeWidth = Frame().size.width;
    m_glassPicture = CImage::Named("BookShelfGlass2.0.png").Stretchable(int(madeWidth - 104), 0);
    _shelfGlass = Piece(m_glassPicture);
    _shelfRightRim->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
    _background->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    _shelfGlass->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    // Later subviews lie over earlier ones: the glass and shadow must follow the wood, and the
    // content view comes last so the books stand in front.
    AddSubview(_shelfLeftRim);
    AddSubview(_shelfRightRim);
    AddSubview(_background);
    AddSubview(_shelfGlass);
    // The header has no board above it to cast a shadow, so _bottomShadow stays null there and
    // PlacePieces checks for it.
    if (!m_header) {
        m_shadowPicture = CImage::Named("BookShelfGlassShadow2.0.png").Stretchable(int(device.screenWidth - 104), 0);
        _bottomShadow = Piece(m_shadowPicture);
        _bottomShadow->SetAutoresizingMask(kAutoresizingFlexibleWidth);
        AddSubview(_bottomShadow);
    }
    _contentView = CView::Create(Bounds());
    _contentView->SetBackgroundColor(std::nullopt);
    _contentView->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    _contentView->SetUserInteractionEnabled(true);
    AddSubview(_contentView);
}

std::shared_ptr<BookShelfCell> BookShelfCell::Create(const std::string& reuseIdentifier)
{
    return std::make_shared<BookShelfCell>(reuseIdentifier);
}

void BookShelfCell::resizeToCurrentUIInterfaceOrientation(EInterfaceOrientation orientation)
{
    const CDeviceFacts device = CurrentDevice();
    const CPoint origin = Frame().origin;
    if (device.IsTablet()) {
        // The device's screen sizes are taken as upright ones, so a tablet on its side uses the
        // height as its width. Phones keep the upright width in every orientation.
        const double width = IsLandscape(orientation) ? device.screenHeight : device.screenWidth;
        SetFrame(MakeRect(origin.x, origin.y, width, kTabletHeight));
    } else {
        SetFrame(MakeRect(origin.x, origin.y, device.screenWidth, kPhoneHeight));
    }
    // Must follow SetFrame, since the pieces are measured from the new bounds.
    PlacePieces();
}

void BookShelfCell::PlacePieces()
{
    const CSize size = Bounds().size;
    const double W = size.width, H = size.height;
    if (CurrentDevice().IsTablet()) {
        // On a tablet 768 wide the left rim covers 14 to 52, the wood 52 to 716 and the right rim
        // 716 to 754, leaving 14 points free at each side.
        _shelfLeftRim->SetFrame(MakeRect(14, 0, 38, H));
        _shelfRightRim->SetFrame(MakeRect(W - 52, 0, 38, H));
        // The glass starts 31 above the bottom but is 31.5 tall, so it reaches half a point below
        // the cell.
        _shelfGlass->SetFrame(MakeRect(52, H - 31, W - 104, 31.5));
        if (_bottomShadow) {
            _bottomShadow->SetFrame(MakeRect(52, 0, W - 104, 39));
        }
        _background->SetFrame(MakeRect(52, 0, W - 104, H));
    } else {
        _shelfLeftRim->SetFrame(MakeRect(0, 0, 20, H));
        _shelfRightRim->SetFrame(MakeRect(W - 20, 0, 20, H));
        _background->SetFrame(MakeRect(20, 0, W - 40, H));
        _shelfGlass->SetFrame(MakeRect(20, H - 19, W - 40, 19));
        if (_bottomShadow) {
            _bottomShadow->SetFrame(MakeRect(20, 0, W - 40, 19));
        }
    }
    _contentView->SetFrame(MakeRect(0, 0, W, H));
    // Needs the frame set above for its size. It starts from the kept stretchable and not from the
    // picture on view, so a change of width never stretches an earlier drawing.
    _shelfGlass->SetImage(Flattened(m_glassPicture, _shelfGlass->Frame().size));
    if (_bottomShadow) {
        _bottomShadow->SetImage(Flattened(m_shadowPicture, _bottomShadow->Frame().size));
    }
}

void BookShelfCell::LayoutSubviews()
{
    CTableViewCell::LayoutSubviews();
    // Done after the base class's layout, so the books' view again fills the cell and lies in
    // front of whatever that layout placed.
    _contentView->SetFrame(Bounds());
    BringSubviewToFront(_contentView.get());
}
