/*
 * Maps a Cloud answer's format to a filetype, and that filetype to a folder and extension which
 * the base class turns into the book's full path.
 */
#include "Classes/BookStore/CloudDRMParse.h"

int CloudDRMParse::filetypeOfFormat(const StoreText& format)
{
    if (!format)
        return 0;
    if (*format == u"PDF")
        return kFileTypePDF;
    if (*format == u"EPUB")
        return kFileTypeEPUB;
    if (*format == u"VELM")
        return kFileTypeVELM;
    if (*format == u"TXT")
        return kFileTypeTXT;
    return 0;
}

StoreText CloudDRMParse::ContentFileName()
{
    switch (filetype()) {
    case kFileTypePDF:
        return DestinationIn(u"/OnlineShop/Cloud/Books/PDF", u".pdf");
    case kFileTypeEPUB:
        return DestinationIn(u"/OnlineShop/Cloud/Books/EPUB", u".epub");
    case kFileTypeVELM:
        return DestinationIn(u"/OnlineShop/Cloud/Books/VELM", u".velm");
    case kFileTypeTXT:
        return DestinationIn(u"/OnlineShop/Cloud/Books/TXT", u".txt");
    // Filetype 0, from an unknown or absent format, ends here; StartDownload then reports a parse
    // error instead of starting a transfer.
    default:
        return std::nullopt;
    }
}
