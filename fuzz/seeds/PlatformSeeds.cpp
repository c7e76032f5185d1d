// The seeds of the platform's targets: property lists written by our own
// writer (every value kind, nesting, an empty list) and a few hand-made ones
// in forms other writers use (hexadecimal integers, CDATA, comments, a
// document type line).
#include "fuzz/seeds/SeedFolder.h"

#include <string>

#include "Platform/Foundation/PlistCodec.h"

namespace {

// Seeds made here follow whatever format WritePlist produces, so a change to the writer changes
// their bytes too.
Bytes Written(const pf::CValue& value)
{
    std::string out;
    pf::WritePlist(value, out);
    return Bytes(out.begin(), out.end());
}

// Bypasses the writer. A literal passed here becomes a std::string first, so it would be cut at an
// embedded zero byte.
Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

} // namespace

void PlistSeeds(SeedFolder& seeds)
{
    using pf::CValue;
    pf::CData digest;
    // The cast keeps the low eight bits: i = 7 gives 259, stored as 3. With 64 bytes, one is left
    // over after 21 groups of three, so base64 has to pad.
    for (int i = 0; i < 64; ++i)
        digest.push_back(static_cast<uint8_t>(i * 37));
    // The title needs XML escaping for < and &, and its last character is a surrogate pair in
    // UTF-16. UINT64_MAX doesn't fit a signed 64-bit integer.
    seeds.Add("every-kind", Written(CValue::Dictionary({
                                {u"Title", CValue::Text(u"a < b & \u4E2D\U0001F600")},
                                {u"Page", CValue::Integer(-42)},
                                {u"Big", CValue::Unsigned(UINT64_MAX)},
                                {u"Progress", CValue::Real(0.1)},
                                {u"Visible", CValue::Boolean(true)},
                                {u"Hidden", CValue::Boolean(false)},
                                {u"Created", CValue::Date(1368778150)},
                                {u"Digest", CValue::Data(digest)},
                                {u"Empty", CValue::Data({})},
                            })));
    // Four containers deep at most, ending in an empty array.
    seeds.Add("nested", Written(CValue::Array({CValue::Array({CValue::Dictionary({{u"k", CValue::Array()}})}),
                                               CValue::Dictionary(), CValue::Text(u"")})));
    // The root is a bare number, not a container.
    seeds.Add("scalar", Written(CValue::Real(-1.5e300)));
    // 0x7FF is 2047. Whitespace surrounds and splits the base64, and the date has second 60.
    seeds.Add("other-writers",
              TextBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Orvia//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
                   "<plist version=\"1.0\"><dict><!-- a comment -->\n"
                   "<key>hex</key><integer>0x7FF</integer><key>plus</key><integer>+5</integer>"
                   "<key>cdata</key><string><![CDATA[x < y]]></string>"
                   "<key>ref</key><string>&#x4E2D;&amp;&lt;</string>"
                   "<key>data</key><data>\n  AAEC\n  AwQ=\n</data>"
                   "<key>leap</key><date>2012-06-30T23:59:60Z</date></dict></plist>\n"));
}
