// The pixels of the page being drawn, kept from page to page, and the bound
// on a page's pixels that every page writer keeps.
#pragma once

#include <cstddef>
#include <string>

// Pages are refused above this many pixels (1 GiB of 32-bit pixels).
constexpr double kMKMaxPagePixels = 268435456.0;

// Why a page of w x h pixels is not drawn: empty when it is within
// kMKMaxPagePixels, else the reason, with the way out for a page drawn at a
// resolution ("lower --dpi").
std::string MKPagePixelsRefusal(double w, double h);

// A book's pages are mostly of one size, so one block serves them all (the
// engine clears it for each page). The block is asked for in huge pages
// where the system has them: a page of a few million pixels in fresh 4 KiB
// pages takes a fault per 4 KiB, which costs more than clearing it.
class CMKPageBlock {
public:
    CMKPageBlock() = default;
    ~CMKPageBlock();
    CMKPageBlock(const CMKPageBlock&) = delete;
    CMKPageBlock& operator=(const CMKPageBlock&) = delete;

    // Room for `bytes` bytes, holding what the last page left there;
    // nullptr when there is no memory for them.
    unsigned char* Reserve(size_t bytes);

    // Whether the first `bytes` bytes are all 0xFF (opaque white pixels): a
    // page's writer whitened them, and the next page can be drawn without a
    // clear. Drawing into the block must forget it (SetWhite(0)) first.
    bool IsWhite(size_t bytes) const { return m_data != nullptr && bytes <= m_whiteBytes; }
    void SetWhite(size_t bytes) { m_whiteBytes = bytes; }

private:
    unsigned char* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_whiteBytes = 0;
};
