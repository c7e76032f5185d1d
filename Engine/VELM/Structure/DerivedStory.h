// The story of a book that has no story part: paragraphs derived from the
// text and pictures of the fixed pages, page by page and only as far as a
// reader has asked, each text run styled with a style the builder adds to
// the structure document's style table (one per distinct look of text).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Structure/DerivedParagraph.h"
#include "Engine/VELM/Structure/StructureDocLoader.h"

class CXEKDrawParam;
class CXEKPieceStyle;
class CXEKStyleTable;
struct XEKFontRequest;

// One look of text: a copy of the font description (when there is one), the
// fill colour as alpha, red, green, blue, and the style made for it.
struct XEKDerivedStyleKey {
    bool hasFont = false;
    int32_t fontID = 0;
    bool hasName = false;
    std::wstring name;
    int32_t styleFlags = 0;
    int32_t option = 0;
    double size = 0.0;
    // The size in steps of the reflow tolerance: sizes that close share a
    // key, and the map's order stays strict.
    int64_t sizeStep = 0;
    int32_t color[4] = {255, 0, 0, 0};
    CXEKPieceStyle* style = nullptr; // the style table's

    // A key for the font (null for none) and the draw parameter's fill
    // colour (opaque black without one).
    static XEKDerivedStyleKey Make(const XEKFontRequest* font, const CXEKDrawParam* drawParam);
    static int64_t SizeStep(double size);
};

struct XEKDerivedStyleKeyLess {
    bool operator()(const XEKDerivedStyleKey& a, const XEKDerivedStyleKey& b) const;
};

class CXEKDerivedStyleBuilder {
public:
    // Made with the table; the default style is appended to it at once.
    explicit CXEKDerivedStyleBuilder(CXEKStyleTable* table);
    CXEKDerivedStyleBuilder(const CXEKDerivedStyleBuilder&) = delete;
    CXEKDerivedStyleBuilder& operator=(const CXEKDerivedStyleBuilder&) = delete;

    // The style of the look: the default one without a table or font; a
    // new style when the look is new and create is set; else the default.
    // The default may be null when it could not be made.
    CXEKPieceStyle* GetStyle(const XEKFontRequest* font, const CXEKDrawParam* drawParam, bool create);
    CXEKPieceStyle* GetDefaultStyle() const { return m_hasDefault ? m_default.style : nullptr; }
    size_t GetKeyCount() const { return m_keys.size(); }
    // Forgets every key and makes the default style again in the table,
    // which the caller has just emptied.
    void Reset();

private:
    void MakeDefault();

    CXEKStyleTable* m_table;
    std::map<XEKDerivedStyleKey, CXEKPieceStyle*, XEKDerivedStyleKeyLess> m_keys;
    XEKDerivedStyleKey m_default;
    bool m_hasDefault = false;
};

class CXEKDerivedStory final : public CXEKStorySource {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStoryLoader;
    static constexpr int kNoPages = EngineResult::Location(kFile, 101);
    static constexpr int kPastTheEnd = EngineResult::Location(kFile, 102);
    static constexpr int kNoOwner = EngineResult::Location(kFile, 103);
    static constexpr int kNoBuilder = EngineResult::Location(kFile, 104);

    CXEKDerivedStory() = default;
    ~CXEKDerivedStory() override;
    CXEKDerivedStory(const CXEKDerivedStory&) = delete;
    CXEKDerivedStory& operator=(const CXEKDerivedStory&) = delete;

    int Start(CXEKStructureDoc* doc) override;
    bool IsDone() override { return m_done; }
    int EnsureParagraph(uint32_t index, CXEKPageHolder* pages) override;
    int EnsureLoaded(CXEKPageHolder* pages) override;
    bool IsEmpty() override { return false; }
    uint32_t GetCount() override { return static_cast<uint32_t>(m_paragraphs.size()); }
    CXEKDerivedParagraph* GetParagraph(uint32_t index) override;
    // Drops every paragraph and look; derivation starts again at page 1.
    // The owner empties its style table first: the default style is made
    // again in it.
    int Reset();

    CXEKDerivedStyleBuilder* GetStyleBuilder() const { return m_builder.get(); }
    uint32_t GetNextPageIndex() const { return m_nextPage; }

private:
    // The page's paragraphs appended; 8 when memory runs out.
    int ProcessPage(CXEKPageHolder* pages, uint32_t index);

    CXEKStructureDoc* m_owner = nullptr;
    std::vector<std::unique_ptr<CXEKDerivedParagraph>> m_paragraphs;
    bool m_done = false;
    uint32_t m_nextPage = 1;
    CXEKStyleTable* m_styleTable = nullptr;
    std::unique_ptr<CXEKDerivedStyleBuilder> m_builder;
};
