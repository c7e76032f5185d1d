/*
 * Maps the file type to a folder and extension, from which DestinationIn makes the destination; a
 * type outside the four cases gives no value, hence no file name.
 */
#include "Classes/BookStore/OPDSDRMParse.h"

StoreText OPDSDRMParse::ContentFileName()
{
    switch (filetype()) {
    case kFileTypePDF:
        return DestinationIn(u"/OnlineShop/OPDS/Books/PDF", u".pdf");
    case kFileTypeEPUB:
        return DestinationIn(u"/OnlineShop/OPDS/Books/EPUB", u".epub");
    case kFileTypeVELM:
        return DestinationIn(u"/OnlineShop/OPDS/Books/VELM", u".velm");
    case kFileTypeTXT:
        return DestinationIn(u"/OnlineShop/OPDS/Books/TXT", u".txt");
    default:
        return std::nullopt;
    }
}
