// CEPKCssParser: turns CSS text into rules of the package's rule store. A
// single pass over the 32-bit text with five states; tokens are ranges into
// the text, nothing is copied until a value needs a string.
//
// Three kinds of text reach it: the built-in default sheet (sheet id 0,
// named "@DefaultCSS"), external sheets read from the package with the
// sheets they import, and a chapter's own CSS (style elements and the rules
// generated for style attributes) under the chapter's inline sheet id.
//
// Malformed CSS never fails a sheet; the scanner recovers as its states
// dictate. Comments separate tokens and are otherwise dropped. Blocks nest:
// the rules inside @media apply to every medium, the blocks of at-rules the
// engine does not know are skipped whole, and no nested block leaks rules to
// the top level. Importance marks are dropped with what follows them.
//
// One parser belongs to each package; it is not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Vocabulary.h"

class IEPKStyleHost;
class CZipArchive;
class CEPKStyle;
class CEPKParsedSheets;
struct EPKParsedSheet;

// An external style sheet known to the package; one per path for the life
// of the package.
struct EPKStyleSheet {
    int Id = 0;                          // from the package's sequence counter; never 0
    CWideString Path;                    // inside the package
    std::vector<EPKStyleSheet*> Imports; // in order of appearance; owned by the package
    bool Loaded = false;                 // a load was attempted, whatever came of it
};

// A sheet's rules as parsed, before they are filed into a store: the
// built-in default sheet is the same for every book, so it is parsed once
// and its rules are filed into each package's store from here. Only read
// once recorded, by any thread.
struct EPKRecordedRule {
    std::vector<EPKSelector> Selectors;
    CEPKStyle* Style = nullptr; // owned by the sheet
    int RuleIndex = 0;
};
struct EPKRecordedSheet {
    EPKRecordedSheet() = default;
    ~EPKRecordedSheet();
    EPKRecordedSheet(const EPKRecordedSheet&) = delete;
    EPKRecordedSheet& operator=(const EPKRecordedSheet&) = delete;

    std::vector<EPKRecordedRule> Rules; // the rules that set something
    int RuleCount = 0;                  // every rule handed to ApplyRule
};

// One declaration of the current rule: ranges into the text, either may be
// empty.
struct EPKDeclaration {
    EPKRange Name;
    EPKRange Value;
};

class CEPKCssParser {
public:
    // Scanner states.
    static constexpr int kSelectorState = 1;
    static constexpr int kNameState = 2;
    static constexpr int kValueState = 3;
    static constexpr int kImportanceState = 4;
    static constexpr int kSkipState = 5;

    CEPKCssParser();
    ~CEPKCssParser();
    CEPKCssParser(const CEPKCssParser&) = delete;
    CEPKCssParser& operator=(const CEPKCssParser&) = delete;

    // Parses a text into the package's rules under the sheet id, relative
    // urls resolving against sheetName. 0; 7208 without package; 51022343
    // for a text without characters; 7215 when the parse fails. The context
    // is cleared afterwards.
    int ParseText(const CWideString& text, const CWideString* sheetName, int sheetId, IEPKStyleHost* host);
    // Scans Text with the context filled by the caller. 0, 51023718 for a
    // null or empty text, 8 out of memory.
    int Parse();
    // Parses a text that refers to nothing outside itself (no url, import
    // or font face takes effect) into the sheet instead of a store. 0;
    // 51022343 for a text without characters; 7215 when the parse fails.
    int RecordText(const CWideString& text, const CWideString* sheetName, EPKRecordedSheet& into);
    // Files a recorded sheet's rules under the sheet id as a parse of its
    // text would have. 0; 7208 without package; 8 out of memory.
    int FileRecordedSheet(const EPKRecordedSheet& sheet, int sheetId, IEPKStyleHost* host);
    // Reads an external sheet from the archive and parses it; its @import
    // rules append new sheets to pending. 0; 7208 for a missing argument,
    // an empty path or id 0; 7211 when the entry cannot be read; 7212 when
    // its bytes give no text; 7215 when the parse fails. The sheet is marked
    // loaded in every case. A sheet whose bytes an earlier load parsed is
    // filed from that parse's recording, its urls, imports and font sources
    // resolved against its own path: the result is the parse's.
    int LoadSheet(CZipArchive* archive, EPKStyleSheet* sheet, IEPKStyleHost* host,
                  std::vector<EPKStyleSheet*>* pending);
    // How many bytes of sheet text the recordings of LoadSheet may hold; 0
    // records no more sheets (those recorded are still used).
    void SetSheetReuseLimit(size_t bytes);
    // Sheets recorded so far.
    size_t RecordedSheetCount() const;
    // The rule just closed: its declarations into a new record, filed under
    // its selectors.
    void ApplyRule(int ruleIndex);
    // A closed @font-face rule: its family, weight, style and url sources
    // become faces of the package's font registry. A block without a family
    // or without a url registers nothing.
    void ApplyFontFace();

    // The context.
    EPKStyleSheet* Sheet = nullptr;
    IEPKStyleHost* Host = nullptr;
    int SheetId = 0;
    const wchar_t* Text = nullptr;          // zero-terminated; not owned
    const CWideString* SheetName = nullptr; // base of relative urls; not owned
    int State = kSelectorState;
    std::vector<EPKStyleSheet*>* Pending = nullptr; // sheets still to load; @import acts only when set
    EPKRange Selector;
    std::vector<EPKDeclaration> Declarations;

    // Clears the fields from Sheet through Pending.
    void ClearContext();
    // Rules handed to ApplyRule by the last parse.
    int LastRuleCount() const { return m_ruleCounter; }

private:
    // The at-rule starting at p (state 1, '@' opening a token): a position
    // to go on from when the rule was consumed (@charset, @namespace,
    // @import), or null when the at-keyword starts the token as a selector.
    const wchar_t* AtRule(const wchar_t* p);
    void Import(EPKRange target);
    void CloseRule();
    // The declarations of the rule just closed, read into a new record that
    // is filed under the selectors.
    void ReadRule(std::vector<EPKSelector>&& selectors, int ruleIndex);
    // Appends a step to the recording of the sheet being loaded; when
    // memory runs out the recording is abandoned, the parse goes on.
    void RecordRule(const std::vector<EPKSelector>& selectors, const CEPKStyle& style, bool located, int ruleIndex);
    void RecordStep(int kind, EPKRange target);
    void StopRecording();
    // Files a recording as the parse of its text under the context would.
    void Replay(const EPKParsedSheet& sheet);
    // Gives the sheet of the context the entries the first copy of the
    // recording filed, filing only what reads differently at its path; what
    // the matching sees is what Replay would file. False, with nothing
    // done, when the copy cannot share them.
    bool Share(const EPKParsedSheet& sheet);
    // The record the declarations of the context make; null when they set
    // nothing or memory runs out. located: whether a url was resolved
    // against the sheet's path.
    std::unique_ptr<CEPKStyle> ReadStyle(bool* located);

    int m_ruleCounter = 0;
    EPKRecordedSheet* m_recording = nullptr;
    // Kept with the package's parser, as the package owns the sheets.
    std::unique_ptr<CEPKParsedSheets> m_parsedSheets;
    EPKParsedSheet* m_steps = nullptr; // the recording of the load under way, if any
};

// A sheet's bytes as text: UTF-16LE after the byte-order mark FF FE (pairs
// of surrogates joined), otherwise UTF-8; bytes that are not text become
// U+FFFD. 0, or 7212 when nothing is left.
int DecodeStyleSheet(const uint8_t* bytes, size_t length, CWideString& text);
