// Pictures redrawn so that their pixels stand upright for one of the
// platform's eight image orientations: the shelf derives its mirrored and
// flipped decoration pieces from one drawn piece each.
#pragma once

#include "Platform/Graphics/Image.h"

class HandleImage {
public:
    // The image orientations, by value.
    enum EStyle : int {
        kUp = 0,
        kDown = 1,
        kLeft = 2,
        kRight = 3,
        kUpMirrored = 4,
        kDownMirrored = 5,
        kLeftMirrored = 6,
        kRightMirrored = 7,
    };

    // A new picture at scale 1 with the source's pixels turned and mirrored
    // for the style; the quarter turns (2, 3, 6, 7) swap width and height.
    // Nothing is scaled or cut. Empty for an empty picture, a canvas the
    // platform refuses, or a style outside 0 to 7 (a caller's error, logged).
    static pf::CImage rotateImage(const pf::CImage& image, int style);
};
