/*
 * Turns dates into text and text into dates, through ICU for a given pattern and zone, or as a
 * fixed UTC description without it. CDate counts seconds and ICU milliseconds, so values are
 * scaled by 1000 on the way in and out. The formatter's constructor keeps its ICU handle only when
 * every setup step worked; without one, Format and Parse give nothing. Both hold a mutex while
 * they use the handle, since an ICU format must not be used by two threads at once.
 */
#include "Platform/Foundation/Date.h"

#include "Platform/Foundation/Clock.h"

#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/udat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace pf {

namespace {

UDateFormat* Handle(void* format) { return static_cast<UDateFormat*>(format); }

// The zone id as ICU knows it; false for an id it does not know.
bool IsKnownZone(const std::u16string& zone)
{
    // The limit matches the buffer below. The check is needed because ICU opens a format for an
    // unknown zone without an error and uses GMT.
    if (zone.empty() || zone.size() > 128)
        return false;
    UChar canonical[128];
    UBool isSystem = false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_getCanonicalTimeZoneID(zone.data(), static_cast<int32_t>(zone.size()), canonical, 128, &isSystem, &status);
    return U_SUCCESS(status);
}

} // namespace

CDate CDate::Now() { return CDate(ProcessClock().DateNow()); }

std::u16string CDate::Description() const
{
    // Rounds down, not towards zero: -0.5 belongs to the second 1969-12-31 23:59:59. A NaN fails
    // the range test below and gives empty text.
    const double seconds = std::floor(m_seconds);
    // Beyond what the calendar functions carry the text says nothing useful.
    if (!(seconds > -1e15 && seconds < 1e15))
        return u"";
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    if (!gmtime_r(&t, &parts))
        return u"";
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "2024-01".
    const int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d +0000",
                                static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1, parts.tm_mday,
                                parts.tm_hour, parts.tm_min, parts.tm_sec);
    // snprintf returns the length it wanted, which may exceed the buffer, so the copy is capped at
    // what was written.
    return n > 0 ? std::u16string(text, text + std::min<size_t>(static_cast<size_t>(n), sizeof text - 1))
                 : std::u16string();
}

CDateFormatter::CDateFormatter(std::u16string_view pattern, std::string_view zone, const char* locale)
{
    const std::u16string zoneId(zone.begin(), zone.end());
    // ICU takes lengths as int32_t, so a longer pattern is refused before the cast.
    if (pattern.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) || !IsKnownZone(zoneId))
        return;
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format =
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zoneId.data(), static_cast<int32_t>(zoneId.size()),
                  pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return;
    }
    // Strict: every field as the pattern has it, literals exactly, no
    // white space or numeric forms the pattern does not name.
    udat_setLenient(format, false);
    // ICU calls do nothing once status holds a failure, so the one test after the last call covers
    // all four.
    udat_setBooleanAttribute(format, UDAT_PARSE_ALLOW_WHITESPACE, false, &status);
    udat_setBooleanAttribute(format, UDAT_PARSE_ALLOW_NUMERIC, false, &status);
    udat_setBooleanAttribute(format, UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, &status);
    udat_setBooleanAttribute(format, UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return;
    }
    m_format = format;
    // Lets Parse accept leading white space only where the pattern itself begins with it.
    m_leadingSpace = !pattern.empty() && u_isUWhiteSpace(pattern.front());
}

CDateFormatter::~CDateFormatter()
{
    if (m_format)
        udat_close(Handle(m_format));
}

std::u16string CDateFormatter::Format(CDate date) const
{
    if (!m_format || !std::isfinite(date.SecondsSince1970()))
        return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    const UDate when = date.SecondsSince1970() * 1000.0;
    // Enough for usual patterns. When it is not, ICU reports the length needed, say 80, and the
    // second call gets exactly that.
    std::u16string out(64, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_format(Handle(m_format), when, out.data(), static_cast<int32_t>(out.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
        out.assign(static_cast<size_t>(n), u'\0');
        // Must be cleared, or the second call would return at once. An exact fit leaves no room
        // for a terminator, which ICU reports as a warning, not a failure.
        status = U_ZERO_ERROR;
        n = udat_format(Handle(m_format), when, out.data(), n, nullptr, &status);
    }
    if (U_FAILURE(status) || n < 0)
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<CDate> CDateFormatter::Parse(std::u16string_view text) const
{
    if (!m_format || text.empty() || text.size() > 1024)
        return std::nullopt;
    // ICU skips white space before the first field whatever the settings.
    if (u_isUWhiteSpace(text.front()) && !m_leadingSpace)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UDate when = udat_parse(Handle(m_format), text.data(), static_cast<int32_t>(text.size()), &position, &status);
    // ICU may stop early and still succeed, so the whole text must be used up: with "yyyy-MM-dd",
    // "2024-01-02x" stops at 10 of 11 and is refused.
    if (U_FAILURE(status) || position != static_cast<int32_t>(text.size()))
        return std::nullopt;
    return CDate(when / 1000.0);
}

} // namespace pf
