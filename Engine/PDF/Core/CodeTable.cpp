/*
 * Looks up 16-bit codes in two resource tables and answers questions on EU and GB codes without a
 * table. Both Convert methods pass their own file name to the base class's Lookup, which loads the
 * table at first need and then searches it in memory. The two shared converters live in file-level
 * holders that make them on demand and delete them in Shutdown.
 */
#include "Engine/PDF/Core/CodeTable.h"

#include <string>
#include <strings.h>

#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Core/SharedInstance.h"

namespace {

constexpr const char* kEUtoGBKFile = kEUtoGBKTableFile;
constexpr const char* kDocEncodingFile = "Resource/CodeConvert/DocEncoding.dat";

CDPKSharedInstance<CDPKCodeConverter> g_euConverter;
CDPKSharedInstance<CDPKDocEncodingConverter> g_docEncodingConverter;

} // namespace

uint16_t CDPKCodeTable::Lookup(const char* fileName, uint32_t code)
{
    if (!m_file.IsLoaded())
        m_file.Load(DPKResourcePath(fileName));
    return uint16_t(m_file.Lookup(code));
}

uint16_t CDPKCodeConverter::Convert(uint32_t code) { return Lookup(kEUtoGBKFile, code); }

// The whole name must match apart from case, so a longer name that starts with "EU-BZ" is refused.
bool CDPKCodeConverter::IsEUEncoding(const char* encodingName)
{
    // Every show of text asks: most names are over at their first letter.
    if (encodingName == nullptr || (encodingName[0] != 'E' && encodingName[0] != 'e'))
        return false;
    static constexpr const char* kNames[] = {"EU-BZ", "EU-BX", "EU-HZ", "EU-HX", "EU-BV", "EU-QK"};
    for (const char* name : kNames) {
        if (strcasecmp(encodingName, name) == 0)
            return true;
    }
    return false;
}

uint8_t CDPKCodeConverter::FullWidthToAscii(uint32_t gbCode)
{
    // These codes lie outside the 0xA3 row, so the subtraction below cannot produce them.
    switch (gbCode) {
    case 0xA1A1:
        return 0x20; // ideographic space
    case 0xA1AB:
        return '~';
    case 0xA1E7:
        return '$';
    case 0xAAB1:
        return '.';
    case 0xAAB2:
        return '-';
    default:
        break;
    }
    // The full-width ASCII row; its currency sign has no plain form here.
    if (gbCode >= 0xA3A1 && gbCode <= 0xA3FD && gbCode != 0xA3A4)
        return uint8_t((gbCode & 0xFF) - 0x80);
    // Reached by 0xA3A4 and codes outside the row; in the row, 0xA3C1 gives 0xC1 - 0x80 = 0x41,
    // 'A'.
    return 0;
}

CDPKCodeConverter* CDPKCodeConverter::Get() { return g_euConverter.Get(); }

void CDPKCodeConverter::Shutdown() { g_euConverter.Shutdown(); }

uint16_t CDPKDocEncodingConverter::Convert(uint32_t code) { return Lookup(kDocEncodingFile, code); }

CDPKDocEncodingConverter* CDPKDocEncodingConverter::Get() { return g_docEncodingConverter.Get(); }

void CDPKDocEncodingConverter::Shutdown() { g_docEncodingConverter.Shutdown(); }
