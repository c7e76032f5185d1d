// One wooden shelf of the bookshelf: side rims, a board of wood cut from
// the shelf picture, its glass front and, under the rows after the first,
// the shadow of the board above. The first row ("Header") continues the
// table header's wood and trims its rims' outer corners. The books stand in
// the content view.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class BookShelfCell : public pf::CTableViewCell {
public:
    static constexpr const char* kHeaderIdentifier = "Header";
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kWoodPicture = "BookShelfBackground2.0.png";
    static constexpr double kTabletHeight = 221.5;
    static constexpr double kPhoneHeight = 120;
    // The wood of other rows starts anywhere from 0 to this many pixels down.
    static constexpr int kWoodOffsetRange = 1000;

    // initWithStyle:reuseIdentifier: with the plain style.
    explicit BookShelfCell(const std::string& reuseIdentifier);
    static std::shared_ptr<BookShelfCell> Create(const std::string& reuseIdentifier);

    // The width of the screen for the orientation, the row's height; the
    // pieces follow.
    void resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation orientation);
    pf::CView& contentView() { return *_contentView; }

    // The part of the picture inside a rectangle of its pixels.
    static pf::CImage imageFromImage(const pf::CImage& image, const pf::CRect& pixelRect);
    // A copy drawn at its size in points and the screen's scale, with a
    // rectangle of points made transparent.
    static pf::CImage clearRect(const pf::CRect& rect, const pf::CImage& image);
    // Restarts the wood offsets' random sequence (tests repeat a shelf).
    static void seedWoodOffsets(unsigned seed);
    // The next wood offset, 0 to 999.
    static int nextWoodOffset();

    bool isHeader() const { return m_header; }
    int woodOffset() const { return m_woodOffset; }
    pf::CImageView* leftRim() const { return _shelfLeftRim.get(); }
    pf::CImageView* rightRim() const { return _shelfRightRim.get(); }
    pf::CImageView* glass() const { return _shelfGlass.get(); }
    pf::CImageView* background() const { return _background.get(); }
    pf::CImageView* bottomShadow() const { return _bottomShadow.get(); }

    const char* ClassName() const override { return "BookShelfCell"; }

protected:
    void LayoutSubviews() override;
    // No separator line: the shelves meet wood to wood.
    void Draw(pf::CGraphicsContext&, const pf::CRect&) override {}

private:
    void PlacePieces();

    bool m_header = false;
    int m_woodOffset = 0;
    std::shared_ptr<pf::CImageView> _shelfLeftRim, _shelfRightRim, _shelfGlass, _background, _bottomShadow;
    pf::ViewPtr _contentView;
    // The stretchable glass and shadow; their views show them drawn at size.
    pf::CImage m_glassPicture, m_shadowPicture;
};
