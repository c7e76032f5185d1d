// Font subsetting during a save: the system fonts a document must carry are
// cut to the characters and glyphs its text units use, and the subsets of one
// resource part are stored together in one embedded font cluster ("!EFC").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKFont;
class CXEKFontFile;
class CXEKResourcePart;
class CXEKTextUnit;
struct XEKFontProgram;

// One font taken into a cluster.
struct XEKSubsetRecord {
    int32_t clusterId = 0;
    // 1-based entry of the cluster.
    int32_t entryIndex = 0;
    CWideString facePath;
    int faceIndex = 0;
    std::set<int32_t> characters;
    // Glyph indexes text units name directly; in the subset they follow
    // the characters' glyphs in ascending order.
    std::set<uint32_t> glyphs;
};

// One cluster made during the save; the resource is owned by its part.
struct XEKClusterRecord {
    CXEKFontFile* cluster = nullptr;
    int32_t id = 0;
    int32_t keySegment = 0;
    CWideString path;
    std::vector<XEKSubsetRecord*> subsets;
    // The part that holds the cluster.
    CXEKResourcePart* part = nullptr;
};

// Lives for one save. Text units report what they use through HasFont,
// AddCharacter and AddGlyph; the save writes the clusters last.
class CXEKFontSubsetter : public CXEKNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKFontSubsetter;
    static constexpr int kNoClusterName = EngineResult::Location(kFile, 74);
    static constexpr int kEmptyClusterPath = EngineResult::Location(kFile, 220);
    static constexpr int kAddPairs = EngineResult::Location(kFile, 266);
    static constexpr int kMakeProgram = EngineResult::Location(kFile, 272);
    static constexpr int kAddProgram = EngineResult::Location(kFile, 274);
    static constexpr int kAddEntry = EngineResult::Location(kFile, 277);
    static constexpr int kNoStream = EngineResult::Location(kFile, 280);
    static constexpr int kIndexWrite = EngineResult::Location(kFile, 281);
    static constexpr int kPartWrite = EngineResult::Location(kFile, 288);
    static constexpr int kLoadFont = EngineResult::Location(kFile, 325);
    static constexpr int kNoTempFolder = EngineResult::Location(kFile, 329);
    static constexpr int kNoTempName = EngineResult::Location(kFile, 330);
    static constexpr int kSubsetWrite = EngineResult::Location(kFile, 336);
    static constexpr int kSubsetOpen = EngineResult::Location(kFile, 340);
    static constexpr int kSubsetRead = EngineResult::Location(kFile, 341);
    // The first glyph of a subset that a requested character gets: the
    // subset keeps three leading glyphs of its own.
    static constexpr uint32_t kFirstSubsetGlyph = 3;

    explicit CXEKFontSubsetter(CXEKDocContext* context);
    ~CXEKFontSubsetter() override;
    int GetTypeCode() const override { return 24; }

    // A new embedded font cluster in the part; its ID, 0 when none could be
    // made.
    int32_t CreateCluster(CXEKResourcePart* part);
    // Takes the font into the cluster. A font whose system face has no file
    // (a memory face, a default fallback) is not taken.
    void AddFont(int32_t clusterId, CXEKFont* font);

    virtual bool HasFont(int32_t fontId) const;
    virtual void AddCharacter(int32_t fontId, uint32_t character);
    virtual void AddGlyph(int32_t fontId, uint32_t glyph);

    // The fonts of the part that are to be embedded join the part's
    // cluster (made on first need).
    void CollectFonts(CXEKResourcePart* part);
    // The part's text units report the characters and glyphs of the fonts
    // taken so far.
    void CollectText(CXEKResourcePart* part);
    // Ends the collection: clusters left without a font are taken out of
    // their parts, and the glyphs text units name directly are renumbered
    // into their subsets. Nothing is collected afterwards.
    void FinishCollection();
    // The whole collection over the parts a save writes: every font first,
    // then every text unit, so a unit may use a font of any part.
    void CollectFromParts(const std::vector<CXEKResourcePart*>& parts);
    // The glyph a directly named glyph of the font has in its subset; the
    // glyph itself when the font is not being subset or the glyph was never
    // reported.
    uint32_t MapGlyph(int32_t fontId, uint32_t glyph) const;

    // Writes every cluster in ID order: 0, or the first failure.
    int WriteSubsets();

    bool embedAll = true;

    const std::map<int32_t, XEKClusterRecord>& GetClusters() const { return m_clusters; }
    const std::map<int32_t, XEKSubsetRecord>& GetFonts() const { return m_fonts; }

private:
    int WriteCluster(XEKClusterRecord& record);
    static int MakeProgram(const XEKSubsetRecord& record, XEKFontProgram* out);
    bool WantsFont(const CXEKFont* font) const;
    // Takes a cluster that holds no font out of its part again.
    void DropCluster(XEKClusterRecord& record);

    std::map<int32_t, XEKClusterRecord> m_clusters;
    std::map<int32_t, XEKSubsetRecord> m_fonts;
    // Units that reported, renumbered when the collection ends.
    std::vector<CXEKTextUnit*> m_units;
    bool m_sealed = false;
};
