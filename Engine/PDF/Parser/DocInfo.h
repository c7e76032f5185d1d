// DPKDocInfo: the document information, texts zero-terminated and UTF-32,
// null where the Info entry is missing or empty. Owned by the caller of
// GetDocInfo, which deletes it (the texts go with it).
#pragma once

struct DPKDocInfo {
    static constexpr int kSlotCount = 8;
    enum Slot { kTitle, kAuthor, kSubject, kKeywords, kCreator, kProducer, kCreationDate, kModDate };

    DPKDocInfo() = default;
    DPKDocInfo(const DPKDocInfo&) = delete;
    DPKDocInfo& operator=(const DPKDocInfo&) = delete;
    ~DPKDocInfo();

    wchar_t* texts[kSlotCount] = {};
};
