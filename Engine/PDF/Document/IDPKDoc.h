// IDPKDoc: an open PDF file as the reading kit holds it, made by
// DPKNewDocument and freed by DPKDeleteDocument. Operations answer 1 or 0,
// counts, or null for "none".
#pragma once

#include <cstdint>

class IDPKCBFileOP;
class IDPKPage;

// Interface ids GetInterface answers with the document.
constexpr int kDPKDocInterfaceObject = 0;
constexpr int kDPKDocInterfaceDoc = 1;

// Document information: eight owned wide texts, each null when absent.
struct DPKDocInfo {
    enum Field { kTitle, kAuthor, kSubject, kKeywords, kCreator, kProducer, kCreationDate, kModDate, kFieldCount };
    wchar_t* fields[kFieldCount] = {};

    DPKDocInfo() = default;
    DPKDocInfo(const DPKDocInfo&) = delete;
    DPKDocInfo& operator=(const DPKDocInfo&) = delete;
    ~DPKDocInfo();
    const wchar_t* Get(Field field) const { return fields[field]; }
    // Takes a copy of text; null clears the field.
    void Set(Field field, const wchar_t* text);
    bool IsEmpty() const;
};

class IDPKDoc {
public:
    virtual ~IDPKDoc() = default;
    // Destroys and frees the document.
    virtual void Delete() = 0;
    // The document for ids 0 and 1, else null.
    virtual void* GetInterface(int id) = 0;
    // Opens through the caller's file object (not owned); a password comes
    // from the engine's password provider. 1 opened, 0 failed.
    virtual int OpenFromFileOp(IDPKCBFileOP* file, int parserFlag, int ignored) = 0;
    // Opens the file at path with a password (possibly empty). 1 or 0; after
    // 0, IsPasswordProtected tells a refused password from a damaged file.
    virtual int Open(const wchar_t* path, const uint8_t* password, int passwordLength) = 0;
    // Marks the document closed; deletion frees it.
    virtual void Close() = 0;
    // The "%PDF-" header's version; returns the minor number.
    virtual int GetVersion(int* major, int* minor) = 0;
    virtual int GetPageCount() = 0;
    // Pairs (value, filter id 0-9) for the filter-id table; 1.
    virtual int SetOptions(const int* pairs, int count) = 0;
    // Pages kept in the page-use list, 2-100; 0 refuses another count.
    virtual int SetCacheLimit(int count) = 0;
    // The page of a 1-based number, or null; give it back with ReleasePage.
    virtual IDPKPage* GetPage(int number) = 0;
    // flag 0 drops what the page's interpretation made, 1 releases it.
    virtual void ReleasePage(IDPKPage* page, int flag) = 0;
    // The font cache's default font of a Windows charset; 1 when set.
    virtual int SetDefaultFont(const wchar_t* name, int charset) = 0;
    // The document information (Info, else XMP), owned by the document
    // until FreeDocInfo; 1 or 0.
    virtual int GetDocInfo(const DPKDocInfo** info) = 0;
    virtual int FreeDocInfo() = 0;
    // The trailer's two file identifiers: copied into both buffers when both
    // are given, else their lengths written. 1, or 0 without an ID pair.
    virtual int CopyParserString(uint8_t* first, int* firstLength, uint8_t* second, int* secondLength) = 0;
    // The file uses the standard security handler.
    virtual int IsPasswordProtected() = 0;
    // The Encrypt dictionary's U / O strings are not empty.
    virtual int HasUserPasswordEntry() = 0;
    virtual int HasOwnerPasswordEntry() = 0;
};
