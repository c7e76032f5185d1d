/*
 * Finds single bytes in a borrowed view by plain forward or backward loops; nothing is copied or
 * kept, and the view may be empty.
 */
#include "Classes/Kit/Engines/TXT/TXTByteSearch.h"

#include <cstring>

int32_t findDelimiterIndex(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (isTxtDelimiterByte(static_cast<uint8_t>(bytes[i])))
            return static_cast<int32_t>(i);
    }
    return kMKTxtNotFound;
}

int32_t reversefindDelimiterIndex(std::string_view bytes)
{
    // i runs one ahead of the byte it tests, so the unsigned count ends at 0 without wrapping and
    // is itself the cut position: for "ab cd" the space is byte 2 and 3 is returned.
    for (size_t i = bytes.size(); i > 0; --i) {
        if (isTxtDelimiterByte(static_cast<uint8_t>(bytes[i - 1])))
            return static_cast<int32_t>(i);
    }
    return kMKTxtNotFound;
}

int32_t findNextLineBreakFromStart(std::string_view bytes, int32_t start)
{
    if (start < 0)
        return kMKTxtNotFound;
    for (size_t i = static_cast<size_t>(start); i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return static_cast<int32_t>(i);
        if (bytes[i] == '\r')
            return static_cast<int32_t>(i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 1 : i);
    }
    return kMKTxtNotFound;
}

int32_t reverseFindFirstLineBreak(std::string_view bytes)
{
    for (size_t i = bytes.size(); i > 0; --i) {
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r')
            return static_cast<int32_t>(i - 1);
    }
    return kMKTxtNotFound;
}

int32_t findFirstLineBreak(std::string_view bytes) { return findNextLineBreakFromStart(bytes, 0); }
