// The EU code table of a document's font cache. Some embedded fonts declare
// an encoding named "eu-..." and address their glyphs by EU codes handed to
// the font as if they were GBK codes; the table maps EU codes to GBK codes.
// It is read from "Resource/CodeConvert/EUtoGBK.dat" below the resource root
// on first use, once: a missing or unreadable file leaves it empty, and every
// lookup then answers 0. The font cache's lock guards it.
#pragma once

#include <cstdint>

#include "Engine/Base/CodeTableFile.h"
#include "Engine/Base/WideString.h"

class CXEKEUCodeTable {
public:
    CXEKEUCodeTable() = default;
    virtual ~CXEKEUCodeTable() = default;
    CXEKEUCodeTable(const CXEKEUCodeTable&) = delete;
    CXEKEUCodeTable& operator=(const CXEKEUCodeTable&) = delete;

    // Stores the root, with a trailing '/' added; 1 for a non-empty path,
    // 0 for an empty or null one.
    virtual int SetResourceRoot(const wchar_t* path);
    // The GBK code of an EU code; 0 when the code is not in the table.
    virtual uint32_t Lookup(uint32_t euCode);
    // The character to give an EU font so that its GBK code equals the EU
    // code of c; 0 when there is none.
    wchar_t EncodeChar(wchar_t c);

    int GetCount();

    bool IsLoaded() const { return m_table.IsLoaded(); }

private:
    void Load();

    // Read by the reader every engine reads its code tables with.
    CCodeTableFile m_table;
    CWideString m_resourceRoot;
};

// 1 for "EU-" followed by one of BZ, BX, HZ, HX, BV, FX, in any case; else 0
// (also for null).
int XEKIsEUEncoding(const wchar_t* name);
