// The parses of a package's external sheets, kept by their bytes: books
// often carry the same sheet in several folders (one copy per language), and
// a sheet whose bytes were parsed once is filed again from its recording
// instead of being decoded and scanned anew.
//
// A recording holds what the parse did in source order. What does not depend
// on where the sheet lives (a rule without urls) is kept as its result; what
// does (a rule whose values resolved a url, an @import, an @font-face) is
// kept as the text the parse read, to be resolved again against the path of
// each further copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Vocabulary.h"

class CEPKStyle;

struct EPKStyleDeleter {
    void operator()(CEPKStyle* style) const;
};

// One step of a recorded parse.
struct EPKSheetStep {
    static constexpr int kRule = 1;        // Selectors and Style, filed as they are
    static constexpr int kLocatedRule = 2; // Selectors and Declarations, read again
    static constexpr int kImport = 3;      // Target
    static constexpr int kFontFace = 4;    // Declarations

    int Kind = kRule;
    int RuleIndex = 0;
    std::vector<EPKSelector> Selectors;
    std::unique_ptr<CEPKStyle, EPKStyleDeleter> Style; // as the rule's declarations made it, before filing
    std::vector<EPKDeclaration> Declarations;          // ranges into the recording's Text
    EPKRange Target;                                   // into Text
};

struct EPKParsedSheet {
    std::vector<uint8_t> Bytes; // the sheet's bytes, compared whole before a recording is used
    std::vector<wchar_t> Text;  // the text the parse scanned, zero-terminated; never resized once scanned
    std::vector<EPKSheetStep> Steps;
    int RuleCount = 0;
    bool Complete = true; // false when memory ran out while recording
    // The sheet whose filing of the parse later copies may share; 0 when
    // none may.
    int FiledSheetId = 0;
};

class CEPKParsedSheets {
public:
    // The recordings hold at most about this many bytes of sheet text.
    static constexpr size_t kDefaultLimit = size_t(4) << 20;

    // The recording of a sheet with exactly these bytes, or null.
    const EPKParsedSheet* Find(const uint8_t* bytes, size_t length) const;
    // Whether a sheet of this many bytes may still be recorded.
    bool HasRoomFor(size_t length) const;
    // Keeps a complete recording; an incomplete one, or one over the limit,
    // is dropped.
    void Add(std::unique_ptr<EPKParsedSheet> sheet);
    // 0 records nothing more; the recordings kept stay.
    void SetLimit(size_t bytes) { m_limit = bytes; }
    size_t Count() const { return m_sheets.size(); }

private:
    static size_t HashOf(const uint8_t* bytes, size_t length);
    // What a recording of a sheet of this many bytes is charged: its bytes,
    // the 32-bit text they give at most and a share for its steps, so that
    // many tiny sheets fill the cache too.
    static size_t CostOf(size_t length) { return length + length * sizeof(wchar_t) + kStepShare; }
    static constexpr size_t kStepShare = 256;

    std::vector<std::unique_ptr<EPKParsedSheet>> m_sheets;
    std::unordered_multimap<size_t, size_t> m_byHash; // into m_sheets
    size_t m_used = 0;
    size_t m_limit = kDefaultLimit;
};
