// The bookshelf's measures: how many shelves a group needs, how many books
// stand on one, how large a cover stands and where, and how far the table
// scrolls past its header.
#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/ScrollView.h"

namespace BookShelfLayout {

// Row heights of the table (the cells themselves are 221.5 on tablets).
constexpr double kTabletRowHeight = 221;
constexpr double kPhoneRowHeight = 120;
// The largest cover of a slot: tablets 120 x 160, phones 66 x 88.
constexpr double kTabletCoverWidth = 120, kTabletCoverHeight = 160;
constexpr double kPhoneCoverWidth = 66, kPhoneCoverHeight = 88;

// Shelves for n books: at least a screenful, then a few empty ones below.
int numberOfRows(int books, bool tablet, bool landscape);
// Books a shelf holds in the orientation the cells are laid out for;
// landscape takes the tablet's five on any device.
int booksPerRow(bool tablet, bool landscape);

// A cover of the picture's size: the taller side fills the slot and the
// other follows (square pictures take the width rule). A picture without
// area or with sides that are no numbers fills its whole slot.
pf::CSize coverSize(pf::CSize picture, bool tablet);
// The body's frame for the column on its shelf, x and y cut to whole points.
pf::CRect bodyFrame(int column, pf::CSize size, bool tablet, bool landscape);

// The table's insets and first offset: most of the header sits above the
// first shelf until the reader pulls it down.
pf::CEdgeInsets contentInsets(bool tablet, bool landscape, double screenHeight);
pf::CPoint firstContentOffset(bool tablet);

} // namespace BookShelfLayout
