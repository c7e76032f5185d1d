// A book host for driving the EPUB chapter layout without a book: block
// processors over a layout font engine (the layout doubles' test engine with
// hand-computable metrics, or the real one over Debian's DejaVu Sans and
// WenQuanYi Zen Hei), images measured with the image decoders from the
// package's entries, and page objects and display records kept in memory.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/EPUB/Layout/BookHost.h"
#include "Engine/Layout/Font/IMPFontEngine.h"

class CEPKPackage;

class CEpubLayoutHost : public CEPKBookHost {
public:
    // Western text in "Serif" and the rest in "CJK" of the layout doubles'
    // font engine (every Latin letter half an em wide, ideographs one em).
    static std::unique_ptr<CEpubLayoutHost> WithTestFonts();
    // DejaVu Sans (bold and oblique faces too) and WenQuanYi Zen Hei through
    // the engine's own layout font engine at that dpi; null when the fonts
    // are not installed.
    static std::unique_ptr<CEpubLayoutHost> WithSystemFonts(int dpi);

    ~CEpubLayoutHost() override;

    // Images are read from this package's entries.
    void SetPackage(CEPKPackage* package) { m_package = package; }
    // No chapter object: the layout keeps decorations in its own store.
    void SetWithoutStores(bool without) { m_withoutStores = without; }
    // How the body's box and the book's margins combine (the book's host
    // answers 2).
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() override { return m_mode; }

    EPKDisplayStore* GetDisplayStore(int chapter) override;
    void AddLink(const EPKLinkRef* link, int value, int chapter) override;
    bool EnsurePages(int page, int chapter) override;
    bool AddPageObject(int page, int chapter, std::unique_ptr<EPKPageObject> object) override;
    int RegisterImage(int chapter, const EPKImageRef& image) override;
    IHTMLBlockProcessor* CreateBlockProcessor(void* feeder, ItemCallback callback) override;
    int DestroyBlockProcessor(IHTMLBlockProcessor* processor) override;
    int GetFont(EPKFontFields& out, const CEPKStyle* style, int charset, bool embeddedAllowed) override;
    bool GetImageSize(const EPKImageRef& image, int& width, int& height) override;
    bool PlaceImage(int page, int chapter, const EPKSvgPicture* picture, const EPKPlaceRect& rect) override;
    bool AddAnchor(int page, int chapter, std::unique_ptr<EPKAnchorRecord> record) override;

    // What the layout handed over.
    using Objects = std::vector<std::unique_ptr<EPKPageObject>>;
    const Objects* PageObjects(int chapter, int page) const;
    // The highest page the chapter was told of (0 none).
    int PagesTold(int chapter) const;
    // The anchor records of a chapter, in the order handed over.
    using Anchors = std::vector<std::unique_ptr<EPKAnchorRecord>>;
    const Anchors& AnchorsOf(int chapter);
    // The record that finds an element beginning at an item: the first one
    // at or after the item, on its earliest page (null none).
    const EPKAnchorRecord* AnchorFrom(int chapter, int item);
    // The characters the page's text objects show, in placement order.
    std::wstring PageText(int chapter, int page) const;
    const EPKDisplayStore& Store(int chapter) { return m_stores[chapter]; }
    size_t LinkCount() const { return m_links; }
    int ProcessorsMade() const { return m_processorsMade; }
    int ProcessorsLive() const { return m_processorsLive; }
    const std::vector<std::pair<int, EPKPlaceRect>>& PlacedPictures() const { return m_placed; }
    const std::set<std::wstring>& RegisteredImages() const { return m_registered; }
    // Forget every page and record (a new layout starts).
    void Clear();
    // The fonts of one character set (0 Western, 134 CJK) are not found:
    // GetFont answers 0 for them.
    void LoseFonts(int charset) { m_lost = charset; }

private:
    CEpubLayoutHost() = default;

    std::unique_ptr<IMPFontEngine> m_engine;
    int m_dpi = 96;
    // Font references: Western regular, CJK; by name (test engine) or path.
    int m_refKind = 0;
    std::wstring m_western;
    std::wstring m_westernBold;
    std::wstring m_westernItalic;
    std::wstring m_cjk;
    CEPKPackage* m_package = nullptr;
    bool m_withoutStores = false;
    int m_lost = -1;
    int m_mode = 2;
    std::map<std::pair<int, int>, Objects> m_objects;
    std::map<int, Anchors> m_anchors;
    std::map<int, int> m_told;
    std::map<int, EPKDisplayStore> m_stores;
    std::map<std::wstring, std::pair<int, int>> m_imageSizes;
    std::set<std::wstring> m_registered;
    std::vector<std::pair<int, EPKPlaceRect>> m_placed;
    size_t m_links = 0;
    int m_processorsMade = 0;
    int m_processorsLive = 0;
};
