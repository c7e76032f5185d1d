// A document's metadata as the reading kit reads it: identifier, titles,
// dates, creator and modifier records, cover and custom items.
#pragma once

#include <cstdint>

struct XEKFileData;

// The four texts of a creator or modifier record, each null when empty.
struct XEKStringRecord4 {
    const wchar_t* text[4] = {};
};

// A custom item as handed out: name then value, each null when empty.
struct XEKCustomItem {
    const wchar_t* itemName = nullptr;
    const wchar_t* itemValue = nullptr;
};

// What the reading kit reads of a document's metadata.
class IXEKDocInfo {
public:
    static constexpr int kInterfaceID = 33;
    virtual ~IXEKDocInfo() = default;
    // 0 the implementation, 33 this interface, 113 the editing companion.
    virtual void* QueryInterface(int id) = 0;
    virtual const wchar_t* GetDocId() = 0;
    // The 16 bytes the hexadecimal DocID names; a short DocID gives its
    // digits and zeros after them. 20400099 for an empty DocID.
    virtual int GetDocIdBytes(uint8_t out[16]) = 0;
    virtual const wchar_t* GetTitle() = 0;
    virtual const wchar_t* GetAuthor() = 0;
    virtual const wchar_t* GetSubject() = 0;
    virtual const wchar_t* GetKeywords() = 0;
    // 1 without a record.
    virtual int GetCreatorInfo(XEKStringRecord4* out) = 0;
    virtual const wchar_t* GetModDate() = 0;
    virtual int GetModifierInfo(XEKStringRecord4* out) = 0;
    virtual const wchar_t* GetDocType() = 0;
    // The cover part's bytes; the caller frees them with ReleaseCover.
    virtual int GetCover(XEKFileData* out) = 0;
    virtual int ReleaseCover(XEKFileData* data) = 0;
    virtual int GetCustomInfoCount() = 0;
    // 5 for an index not below the count.
    virtual int GetCustomInfo(int index, XEKCustomItem* out) = 0;
};
