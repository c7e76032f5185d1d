// The EPUB engine's bridge to the VELM document that holds its book: HTML
// block processors measuring with the VELM fonts, font names resolved
// against the engine's registry, image sizes, page unloading, and the HTML,
// CSS and paragraph numbers the document's structure document gives for a
// section or a range of paragraphs.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutItems.h"

class CXEKDocContext;
class CXEKLayoutFontEngine;
class CXEKPage;
class CXEKStyleTable;
class IHTMLBlockProcessor;
class IMPFontEngine;
class IXEKDoc;

// What a chapter is read from: the queries of a structure document. Each
// answers 0 or a status code (1 for a plain failure).
class IXEKChapterStructure {
public:
    virtual ~IXEKChapterStructure() = default;
    // Makes sure every paragraph is there.
    virtual int EnsureLoaded() = 0;
    // The number of the last paragraph; -1 without paragraphs.
    virtual int GetLastParagraph() = 0;
    virtual int GetSectionHTML(int section, CWideString& out, void* options) = 0;
    virtual int GetParagraphsHTML(int first, int last, CWideString& out, void* options) = 0;
    // Add paragraph numbers to the set.
    virtual int VisitSectionParagraphs(int section, std::set<int>& numbers) = 0;
    virtual int VisitParagraphRange(int first, int last, std::set<int>& numbers) = 0;
    // Null without styles.
    virtual const CXEKStyleTable* GetStyleTable() = 0;
};

// What is asked: kind 1 a section's HTML, 2 the HTML of a paragraph range,
// 3 the paragraph numbers of a section, 4 those of a range, 5 the style
// sheet. Writer options are required for kinds 1, 2 and 5.
struct XEKChapterRequest {
    int32_t kind = 0;
    int32_t structureMode = 0; // 0 the structure part, 1 built from the content
    void* writerOptions = nullptr;
    int32_t sectionIndex = 0;
    int32_t firstParagraph = 0;
    int32_t lastParagraph = -1; // -1: up to the last paragraph
};

// Made by the source; freed with FreeChapterData.
struct XEKChapterResult {
    wchar_t* text = nullptr;  // new[], zero-terminated
    int32_t* values = nullptr; // new[]
    int32_t count = 0;
};

class IXEKHtmlChapterSource {
public:
    virtual IHTMLBlockProcessor* CreateHTMLProcessor(void* userData, ItemCallback callback) = 0;
    // Answers passThrough for a null processor.
    virtual int DestroyHTMLProcessor(int passThrough, IHTMLBlockProcessor* processor) = 0;
    virtual IMPFontEngine* GetFontEngine() = 0;
    virtual int UnloadPage(CXEKPage* page) = 0;
    virtual int GetChapterData(const XEKChapterRequest& request, XEKChapterResult** out) = 0;
    virtual void FreeChapterData(XEKChapterResult* result) = 0;
    // The name stays valid until the next call on the source.
    virtual const wchar_t* ResolveFontName(const wchar_t* const* names, int count, int charset) = 0;
    // 0 with the size, 1 when the file is no image that can be read.
    virtual int GetImageSize(const wchar_t* path, int* width, int* height) = 0;
    virtual ~IXEKHtmlChapterSource() = default;
};

class CXEKHtmlChapterSource final : public IXEKHtmlChapterSource {
public:
    // The structure document of a mode; null when there is none.
    using StructureLookup = std::function<IXEKChapterStructure*(int mode)>;

    // The document outlives the source. Without a lookup the document's own
    // structure documents are asked.
    explicit CXEKHtmlChapterSource(IXEKDoc* doc, StructureLookup lookup = nullptr);
    ~CXEKHtmlChapterSource() override;
    CXEKHtmlChapterSource(const CXEKHtmlChapterSource&) = delete;
    CXEKHtmlChapterSource& operator=(const CXEKHtmlChapterSource&) = delete;

    IHTMLBlockProcessor* CreateHTMLProcessor(void* userData, ItemCallback callback) override;
    int DestroyHTMLProcessor(int passThrough, IHTMLBlockProcessor* processor) override;
    IMPFontEngine* GetFontEngine() override;
    int UnloadPage(CXEKPage* page) override;
    int GetChapterData(const XEKChapterRequest& request, XEKChapterResult** out) override;
    void FreeChapterData(XEKChapterResult* result) override;
    const wchar_t* ResolveFontName(const wchar_t* const* names, int count, int charset) override;
    int GetImageSize(const wchar_t* path, int* width, int* height) override;

private:
    IXEKChapterStructure* FindStructure(int mode);
    int FillChapter(const XEKChapterRequest& request, IXEKChapterStructure& structure, XEKChapterResult& result);

    IXEKDoc* m_doc = nullptr;
    CXEKLayoutFontEngine* m_fontEngine = nullptr;
    CXEKDocContext* m_context = nullptr;
    uint8_t m_ownsContext = 0;
    StructureLookup m_lookup;
    CWideString m_resolvedName;
};
