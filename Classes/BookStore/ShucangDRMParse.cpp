/*
 * Picks a download's folder and extension from its file type; any type but these three yields no
 * name at all.
 */
#include "Classes/BookStore/ShucangDRMParse.h"

StoreText ShucangDRMParse::ContentFileName()
{
    switch (filetype()) {
    case kFileTypePDF:
        return DestinationIn(u"/OnlineShop/Shucang/Books/PDF", u".pdf");
    case kFileTypeEPUB:
        return DestinationIn(u"/OnlineShop/Shucang/Books/EPUB", u".epub");
    case kFileTypeVELM:
        return DestinationIn(u"/OnlineShop/Shucang/Books/VELM", u".velm");
    default:
        return std::nullopt;
    }
}
