// The soft mask of a graphics state on the device: what the gs operator's
// mask group drew, one value a pixel, and the layers of what is painted
// under the mask scaled by those values. A Luminosity mask takes the
// luminosity of the group drawn over its backdrop colour, an Alpha mask the
// group's alpha; the transfer function maps either; beyond the group's box
// the mask keeps the value the backdrop alone gives (0 for an Alpha mask).
#pragma once

#include <cstdint>

class CRasterBitmap;
struct DPKSoftMask;

// The mask from the group's pixels, whose top-left corner lies at (left,
// top) on the device.
void DPKTakeSoftMaskGroup(DPKSoftMask& mask, CRasterBitmap& group, int left, int top);
// The mask of a group that drew nothing that shows: the backdrop's value
// everywhere.
void DPKTakeEmptySoftMask(DPKSoftMask& mask);
// Scales every (premultiplied) pixel of the layer, whose top-left corner
// lies at (left, top) on the device, by the mask.
void DPKApplySoftMask(const DPKSoftMask& mask, CRasterBitmap& layer, int left, int top);
