// Durations as text: a number of seconds or milliseconds, or "indefinite".
#pragma once

class CWideString;

struct CDuration {
    double value = 0; // 0 when indefinite
    bool indefinite = false;
};

// Seconds: after leading spaces, any text with a digit is read as a decimal
// number; otherwise the rest must be exactly "indefinite". Returns &out, or
// null (out untouched) for other text or null.
CDuration* ParseTimeSeconds(const wchar_t* text, CDuration& out);
// Milliseconds: a number (digits, '.', fraction digits) followed by an
// optional unit; "ms" keeps the number, "s" and any other or no unit count
// seconds. "indefinite" and failures as in ParseTimeSeconds.
CDuration* ParseTimeValue(const wchar_t* text, CDuration& out);
// "indefinite", or the seconds with up to three decimals.
void FormatTimeSeconds(const CDuration& d, CWideString& out);
// "indefinite"; under a tenth of a second the milliseconds followed by "ms",
// otherwise the seconds without unit.
void FormatTimeMilliseconds(const CDuration& d, CWideString& out);
