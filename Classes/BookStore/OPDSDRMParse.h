// The OPDS catalogue's download handler: a book's URL fetched into
// Caches/OnlineShop/OPDS/Books/<format> by filetype (PDF, EPUB, VELM, TXT).
#pragma once

#include "Classes/BookStore/DRMParse.h"

class OPDSDRMParse final : public DRMParse {
public:
    StoreText ContentFileName() override;
    bool HandleTriggerAgentFromString(const StoreText& url) override { return StartDownload(url); }
};
