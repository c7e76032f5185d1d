// The Shucang site's download handler: a book's URL fetched into
// Caches/OnlineShop/Shucang/Books/<format> by filetype (PDF, EPUB, VELM; the
// site keeps no TXT folder).
#pragma once

#include "Classes/BookStore/DRMParse.h"

class ShucangDRMParse final : public DRMParse {
public:
    StoreText ContentFileName() override;
    bool HandleTriggerAgentFromString(const StoreText& url) override { return StartDownload(url); }
};
