// What the reflow items share with the structure document's object images:
// the box a page object or a page block is exported from, and the JPEG
// encoding of drawn pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Base/DoubleRect.h"

class CXEKPageBlock;
class CXEKPageObject;

// A page object's boundary, cut to the bounds of its clips when it has any.
CDoubleRect XEKObjectImageBox(CXEKPageObject* object);
// A block reflowed as one block: its bounding box; any other block: empty.
CDoubleRect XEKObjectImageBox(CXEKPageBlock* block);

// 32-bit pixels (blue, green, red, alpha in memory, rows width * 4 bytes
// apart) turned into RGB rows in place and encoded as a baseline JPEG of
// quality 80. 0 with *data malloc'd (the caller frees it with free()) and
// *size its length; 5 for bad arguments, 1 when the encoder fails.
int XEKEncodeJPEG(uint8_t* pixels, int width, int height, unsigned char** data, size_t* size);
