// The date texts of the kit's annotation stores, in the device's time zone:
// the table's "yyyy-MM-dd'T'HH:mm:ss", the plain "yyyy-MM-dd HH:mm:ss" of
// bookmark dates and PDF files, and the plain form with the zone offset.
#pragma once

#include "Platform/Foundation/Date.h"

constexpr char16_t kMKStoredTimePattern[] = u"yyyy-MM-dd'T'HH:mm:ss";
constexpr char16_t kMKPlainTimePattern[] = u"yyyy-MM-dd HH:mm:ss";
constexpr char16_t kMKZonedTimePattern[] = u"yyyy-MM-dd HH:mm:ss Z";

// A formatter of the pattern in the device's zone (UTC when the device names
// a zone ICU does not know). Formatters are dear to make and safe to share,
// so one is kept per pattern and zone for the process.
const pf::CDateFormatter& MKDeviceDateFormatter(const char16_t* pattern);
