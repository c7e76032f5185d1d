// CDPKDestination: a parsed explicit destination, [page /Fit ...]: the page
// as a page dictionary (object number and generation) or as a 0-based page
// number, the fit and the coordinates the fit takes.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

// Fits of a destination.
constexpr int kDPKFitXYZ = 0;
constexpr int kDPKFitFit = 1;
constexpr int kDPKFitH = 2;
constexpr int kDPKFitV = 3;
constexpr int kDPKFitR = 4;
constexpr int kDPKFitB = 5;
constexpr int kDPKFitBH = 6;
constexpr int kDPKFitBV = 7;

class CDPKDestination {
public:
    // An array, or a dictionary whose D is one. True when parsed; on failure
    // the has flags and valid are cleared.
    bool Parse(const CDPKValue& value);

    int fit = kDPKFitXYZ;
    // 1: page is a page dictionary's object number (-1 for a direct one);
    // 0: page is a page number as written (0 the first page).
    int pageIsReference = 0;
    int page = 0;
    int generation = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    double zoom = 0;
    uint8_t hasLeft = 0;
    uint8_t hasTop = 0;
    uint8_t hasRight = 0;
    uint8_t hasBottom = 0;
    uint8_t valid = 0;
};
