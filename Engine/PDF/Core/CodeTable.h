// Two small 16-bit code tables read from the resource folder
// ("Resource/CodeConvert/"): "EUtoGBK.dat" maps the codes of the EU font
// encodings to GBK, "DocEncoding.dat" maps PDFDocEncoding bytes to Unicode.
//
// Table files as Engine/Base/CodeTableFile.h reads them.
//
// Each converter loads its table on its first Convert, once (a missing file
// stays an empty table); pages render on worker threads, so the load is
// guarded and the shared instances are made once.
#pragma once

#include <cstdint>

#include "Engine/Base/CodeTableFile.h"

class CDPKCodeTable {
public:
    CDPKCodeTable() = default;
    CDPKCodeTable(const CDPKCodeTable&) = delete;
    CDPKCodeTable& operator=(const CDPKCodeTable&) = delete;
    virtual ~CDPKCodeTable() = default;

    int GetCount() const { return int(m_file.Sources().size()); }
    bool IsLoaded() const { return m_file.IsLoaded(); }

protected:
    // The target's low 16 bits for code, 0 when the code is not in the table.
    // The first call loads the table from fileName under the resource root.
    uint16_t Lookup(const char* fileName, uint32_t code);

private:
    CCodeTableFile m_file;
};

class CDPKCodeConverter : public CDPKCodeTable {
public:
    // EU code to GBK code (lead byte high); 0 when not in the table.
    virtual uint16_t Convert(uint32_t code);

    // "EU-BZ", "EU-BX", "EU-HZ", "EU-HX", "EU-BV", "EU-QK" in any case.
    static bool IsEUEncoding(const char* encodingName);
    // The ASCII byte of a GB full-width punctuation code (lead byte high),
    // or 0 when it has none.
    static uint8_t FullWidthToAscii(uint32_t gbCode);

    // The engine's shared instance, made on first use; null when memory ran
    // out. Shutdown deletes it (engine shutdown).
    static CDPKCodeConverter* Get();
    static void Shutdown();
};

class CDPKDocEncodingConverter : public CDPKCodeTable {
public:
    // PDFDocEncoding byte to Unicode; 0 for a byte the table leaves undefined.
    virtual uint16_t Convert(uint32_t code);

    static CDPKDocEncodingConverter* Get();
    static void Shutdown();
};
