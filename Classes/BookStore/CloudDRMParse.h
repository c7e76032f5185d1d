// The Cloud store's download handler: the book file an accepted download
// answer names, fetched into Caches/OnlineShop/Cloud/Books/<format> by
// filetype (PDF, EPUB, VELM, TXT).
#pragma once

#include "Classes/BookStore/DRMParse.h"

class CloudDRMParse final : public DRMParse {
public:
    // The filetype of a download answer's format ("PDF", "EPUB", "VELM",
    // "TXT"); 0 for anything else.
    static int filetypeOfFormat(const StoreText& format);

    StoreText ContentFileName() override;
    bool HandleTriggerAgentFromString(const StoreText& url) override { return StartDownload(url); }
};
