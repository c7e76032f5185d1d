// What `orvia read` does differently for each kind of book: the kit's
// document type, the place the book opens at, and the options that mean
// nothing for it. Each format has its own function in ReadFormats.cpp; a
// format the kit learns to read adds one there and a row to the table.
#pragma once

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CMKBookFormat;

// The read program's options.
struct CReadOptions {
    std::string book;
    std::string password;
    bool hasPassword = false;
    pf::EDeviceProfile device = pf::EDeviceProfile::kPhone;
    double width = 0, height = 0;
    // Pixels of the page image (0: the book's own size).
    double fontSize = 0;
    int page = 0;
    std::vector<std::pair<std::string, std::string>> position;
    std::string strategy;
    int layout = 0;
    std::string script;
    std::string snapshots;
    std::string output;
    // The application's container (empty: found as `orvia library` finds it).
    std::string home;
};

// A format's part of a reading.
struct CReadPlan {
    // The kit's document type.
    int32_t docType = 0;
    // Where the book opens (a dictionary for the facade's gotoPosition).
    pf::CValue start;
    // The pixels the format draws text at zoom 1, asked once the kit runs on
    // the device; null for books whose pages are fixed.
    double (*textPixels)() = nullptr;
    // A page of the page-break list to open at, once the pass has made it
    // (reflowed books whose pages exist only when laid out); 0 for none.
    int64_t pageAfterPass = 0;
};

// The plan for a book of the format, or false with the reason (a usage
// error) when the options ask what the format cannot do.
bool PlanRead(const CMKBookFormat& format, const CReadOptions& options, CReadPlan& plan, std::string& why);

// --font-size as the zoom that draws the format's text at that many pixels,
// put on the start as the flow scale a saved position would bring (a scale
// the position gives wins); the strategy then clamps or snaps it as it does
// any scale. Called once the kit runs on the device.
void ApplyFontSize(const CReadOptions& options, CReadPlan& plan);

// A position's text values as the kit reads them: whole numbers as
// integers, other numbers as reals, true and false as booleans, the rest
// as text.
pf::CValue PositionValue(const std::vector<std::pair<std::string, std::string>>& pairs);
