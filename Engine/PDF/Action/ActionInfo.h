// What an action tells a reader without PDF: its kind and the fixed
// information block each kind fills (a destination in the document, one in
// another file, a file to launch, a URI). Links and outline items hand these
// out, so they stand apart from the action objects that fill them.
#pragma once

#include <cstdint>

// Action kinds.
constexpr int kDPKActionOther = 0;
constexpr int kDPKActionGoTo = 1;
constexpr int kDPKActionGoToR = 2;
constexpr int kDPKActionLaunch = 3;
constexpr int kDPKActionURI = 4;
constexpr int kDPKActionNamed = 10;

// Wide characters of the blocks' text fields.
constexpr int kDPKFileNameChars = 260;
constexpr int kDPKUriChars = 2048;

// The information blocks, zeroed by whoever allocates them.
struct __DPK_GOTOINFO {
    int fit;
    int page; // 1-based
    int reserved1;
    double left;
    double bottom;
    double right;
    double top;
    uint8_t hasLeft;
    uint8_t hasTop;
    uint8_t hasRight;
    uint8_t hasBottom;
    float zoom;
    int reserved2;
};

struct __DPK_GOTORINFO {
    uint8_t newWindow;
    wchar_t fileName[kDPKFileNameChars];
    __DPK_GOTOINFO destination;
};

struct __DPK_LAUNCHINFO {
    int reserved;
    wchar_t file[kDPKFileNameChars];
    wchar_t parameters[kDPKFileNameChars];
};

struct __DPK_URIINFO {
    wchar_t uri[kDPKUriChars];
    wchar_t uriAgain[kDPKUriChars];
};
