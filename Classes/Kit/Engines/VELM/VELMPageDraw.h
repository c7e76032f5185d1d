// A VELM page drawn whole for a program without views: its application box
// at a resolution, into the page block the caller keeps from page to page,
// with smoothed glyph and path edges and filtered images. EPUB pages are
// pages of a VELM document and are drawn the same way.
#pragma once

#include "Classes/Kit/Core/PageBlock.h"
#include "Engine/Render/Device/BitmapBuffer.h"

#include <cstdint>
#include <string>

class IXEKPage;

// Draws the page at dpi into pixels, which buffer then describes; false with
// the reason when it is not drawn ("has no page box", "is not drawn: ...").
// Pixels the block keeps white from the last page are drawn on uncleared.
bool MKDrawVelmPage(IXEKPage& page, int dpi, CMKPageBlock& pixels, __EK_BITMAPBUFFER_DEV& buffer, std::string& why);
