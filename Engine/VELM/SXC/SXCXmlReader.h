// The XML reader of the encoder: Expat (UTF-8 build) with automatic encoding
// detection, its strings decoded to wide text (one character per code point)
// and handed to an ISXCSaxHandler.
#pragma once

#include <expat.h>

#include <string>

#include "Engine/VELM/SXC/ISXCSaxHandler.h"

class CSXCXmlReader {
public:
    static constexpr int kBufferSize = 65536;

    explicit CSXCXmlReader(ISXCSaxHandler* handler);
    ~CSXCXmlReader();
    CSXCXmlReader(const CSXCXmlReader&) = delete;
    CSXCXmlReader& operator=(const CSXCXmlReader&) = delete;

    // 1 when the whole file was parsed; 0 without parser or handler or on a
    // parse error; -1 when the file cannot be opened or no buffer is given.
    int ParseFile(const char* path);

private:
    static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEnd(void* user, const XML_Char* name);
    static void XMLCALL OnCharacters(void* user, const XML_Char* text, int length);
    const wchar_t* Widen(const char* text, size_t length);

    XML_Parser m_parser = nullptr;
    ISXCSaxHandler* m_handler;
    std::wstring m_wide;
};
