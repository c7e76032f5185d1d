// IDPKDoc: an open PDF file behind an interface, so that a reader holds a
// document without its parser and caches; made by DPKNewDocument and freed
// by DPKDeleteDocument. Operations answer 1 or 0,
// counts, or null for "none".
#pragma once

#include <cstdint>

#include "Engine/PDF/Font/FontListEntry.h"
#include "Engine/PDF/Font/GlyphRecord.h"

class DPKRenderProgress;
class IDPKCBFileOP;
class IDPKOutline;
class IDPKPage;
struct DPKRenderRequest;
struct DPKDocInfo;
struct GlyphRunNode;

// Why the last open failed. The document interface answers only 0 and
// IsPasswordProtected; this keeps the cause for a message that says more.
enum class DPKOpenFailure { kNone, kTooLarge, kNoHeader, kDamaged, kPassword, kNoCatalog };

// Interface ids GetInterface answers with the document.
constexpr int kDPKDocInterfaceObject = 0;
constexpr int kDPKDocInterfaceDoc = 1;

// A glyph request made outside page drawing (a glyph image, the glyphs of a
// text): which font, at which size, under which matrix. The document hands
// it to the font cache.
struct DPKGlyphRequest {
    const wchar_t* fontName = nullptr;
    int fontId = 0;
    int embedded = 0; // nonzero: a program the document gave the font cache
    int vertical = -1; // -1 when absent (horizontal)
    double sizeX = 0, sizeY = 0;
    double renderOption = 0; // 0, 1 upright; 2, 3 slanted
    double matrix[4] = {1, 0, 0, 1};
    double translation[2] = {0, 0}; // the origin in device pixels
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
    // Draws the request's page area into its target and returns when the
    // pixels are there; progress may be null. -1 when the drawing ran, 0
    // when the page does not exist or no drawing could start.
    virtual int RenderPage(const DPKRenderRequest* request, DPKRenderProgress* progress) = 0;
    // The page of a 1-based number, or null; give it back with ReleasePage.
    virtual IDPKPage* GetPage(int number) = 0;
    // flag 0 drops what the page's interpretation made, 1 releases it.
    virtual void ReleasePage(IDPKPage* page, int flag) = 0;
    // The outline, owned by the document; null when the file has none.
    virtual IDPKOutline* GetOutlineRoot() = 0;
    // Collects the fonts of page number (1-based; 1 starts the export over)
    // and hands out the entries of the document's font list added since the
    // last call: *entries gets a new array only when it was null and there
    // is something new, *count their number. Answers the fonts listed in
    // all, 0 when the page does not exist, 1 with nothing once every page was
    // collected and number is not 1. Free the array with FreeUsedFonts.
    virtual int GetUsedFonts(int number, DPKUsedFontEntry** entries, int* count) = 0;
    virtual void FreeUsedFonts(DPKUsedFontEntry* entries, int count) = 0;
    // The font cache's default font of a Windows charset; 1 when set.
    virtual int SetDefaultFont(const wchar_t* name, int charset) = 0;
    // The document information (Info, else XMP), owned by the document
    // until FreeDocInfo; 1 or 0.
    virtual int GetDocInfo(const DPKDocInfo** info) = 0;
    virtual int FreeDocInfo() = 0;
    // The trailer's two file identifiers: copied into both buffers when both
    // are given, else their lengths written. 1, or 0 without an ID pair.
    virtual int CopyParserString(uint8_t* first, int* firstLength, uint8_t* second, int* secondLength) = 0;
    // One glyph rasterised by the font cache: a BITMAPINFO block and a pixel
    // block (free them with FreeGlyphImage) and the bitmap's top-left
    // corner. True when a bitmap was made.
    virtual bool GetGlyphImage(const DPKGlyphRequest& request, const DPKGlyphRecord& record, int antialias,
                               uint8_t** header, uint8_t** pixels, double* x, double* y) = 0;
    virtual int FreeGlyphImage(uint8_t* header, uint8_t* pixels) = 0;
    // The glyphs of the record's text laid out from the request's origin,
    // into record->glyphs; 1.
    virtual int GetTextGlyphs(const DPKGlyphRequest& request, DPKGlyphRecord* record, int value) = 0;
    virtual int FreeGlyphList(DPKGlyphRecord* record) = 0;
    // The file uses the standard security handler.
    virtual int IsPasswordProtected() = 0;
    // The Encrypt dictionary's U / O strings are not empty.
    virtual int HasUserPasswordEntry() = 0;
    virtual int HasOwnerPasswordEntry() = 0;
    // Appends the annotation changes of every page to the file as an
    // incremental update. 1 written (or nothing to write), 0 when flag is 0,
    // the file is encrypted, cannot be written, has no pages, or a write
    // failed (the engine's own file is then cut back to its old length).
    virtual int SaveAnnotations(int flag) = 0;
};
