// CEPKPackage: the parsed form of one EPUB file (an OCF ZIP container). The
// open reads the ZIP archive, META-INF/encryption.xml, META-INF/container.xml,
// the OPF package file it names (manifest, spine, guide, metadata, cover
// candidates) and the NCX (the table of contents). Afterwards the package
// hands out chapter sizes, extracts resources into the engine's working
// folder and reads whole entries for covers. A package is used by one thread
// at a time, under its book's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Chapter/IEPKChapterHost.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/IEPKPackage.h"
#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/FontFaces.h"
#include "Engine/EPUB/Style/RuleStore.h"

class CEPKXHTMLReader;
class CZipArchive;

// A font file read for the font cache: the bytes, and how they were read.
struct EPKFontProgram {
    std::unique_ptr<EPKCoverImage> program; // only when de-obfuscated
    int method = 0;                         // EPKFontMethod
    int outcome = 0;                        // EPKFontOutcome
};

// The manifest items that may stand for the cover, as the package files name
// them; null where none is named.
struct EPKCoverCandidates {
    EPKManifestItem* guideCoverImage = nullptr;
    EPKManifestItem* guideCoverPage = nullptr;
    EPKManifestItem* metadataCover = nullptr;
    EPKManifestItem* manifestCoverPage = nullptr;
    EPKManifestItem* manifestCoverImage = nullptr;
};

// Order of the package's map of style sheets by path: exact, character by
// character; shorter keys first, which spares most comparisons of the long
// common folder prefixes that paths of one book share. View() gives the key
// of a path in the look-up maps.
struct EPKKeyLess {
    using is_transparent = void; // keys are found by a view, without a copy

    static std::wstring_view View(const CWideString& key)
    {
        return std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength()));
    }
    static bool Less(std::wstring_view a, std::wstring_view b)
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a.compare(b) < 0;
    }
    bool operator()(std::wstring_view a, std::wstring_view b) const { return Less(a, b); }
    bool operator()(const CWideString& a, const CWideString& b) const { return Less(View(a), View(b)); }
    bool operator()(const CWideString& a, std::wstring_view b) const { return Less(View(a), b); }
    bool operator()(std::wstring_view a, const CWideString& b) const { return Less(a, View(b)); }
};

// Look-ups of the package's items by path and by id: paths of one book share
// long folder prefixes, which an ordered map compares again at every level
// of its tree.
template <class Value>
using EPKKeyMap = std::unordered_map<std::wstring_view, Value>;

class CEPKPackage final : public IEPKChapterHost {
public:
    // The working folder receives extracted entries; null or empty: the
    // engine's temporary folder.
    CEPKPackage(const wchar_t* bookPath, const wchar_t* workingDirectory);
    ~CEPKPackage();
    CEPKPackage(const CEPKPackage&) = delete;
    CEPKPackage& operator=(const CEPKPackage&) = delete;

    // Opens the package once; *flags (when given) receives the
    // EPKPackageFlags after the encryption file was read. A second call
    // answers 0 again after a successful open and 7202 after a failed one.
    // Codes: 7200 engine not started, 7201, 51010167 and the ZIP reader's
    // codes for the archive, 7203 and 51030060 for container.xml without a
    // rootfile, 7206/7209/7213 when a package file is missing or not XML,
    // 7219 for a package file without spine, 8 out of memory. The built-in
    // default style sheet belongs to the rule store from a successful open
    // on: it is filed when the style system is first asked for (the store,
    // the parser, the font families or an id), so an open that only reads
    // the outline or the metadata does not pay for it.
    int OpenPackage(int* flags);
    int OpenStatus() const { return m_openStatus; }
    // The package file whose reading failed the open; empty otherwise.
    const CWideString& FailedPart() const { return m_failedPart; }

    // Parses chapter n (1-based) when it is not parsed yet: 51010306 outside
    // the spine, 51010307 while the package has no chapter reader. A chapter
    // whose parse failed answers its code again (51010322 for 1) without
    // being read again. The documents the chapter's frames name are parsed
    // after it, each at most once, to a bounded depth.
    int EnsureChapterParsed(int chapter);
    // Parses one document into its content and stores the result as its
    // status: 7205 without item, 51010438 for the reader's 1.
    int ParseChapterEntry(EPKSpineEntry* entry);
    // Lets go of chapter n's parsed content; ignored outside the spine.
    void ReleaseParsedChapter(int chapter);
    // Chapter n's parsed content, or null.
    const EPKChapterContent* ChapterContent(int chapter) const;
    // The document entry of a frame's source: the spine's entry for that
    // item, or a new one (never parsed) that is queued to be parsed after
    // the current chapter. Throws std::bad_alloc.
    EPKSpineEntry* FindOrAddDocumentEntry(EPKManifestItem* item) override;
    void ResolveTarget(EPKLinkTarget& target) const override;
    // The uncompressed size of chapter n's entry: 51010421 outside the spine,
    // 7205 for an entry without item, the ZIP reader's code (51010426 for
    // its 1) when the archive has no such entry.
    int GetChapterSize(int chapter, int64_t* size);
    // Extracts an entry once into the working folder and gives the file's
    // path, owned by the package: 51010353 for an empty path, 51010355 or
    // the ZIP reader's code when it cannot.
    int ExtractEntry(const wchar_t* path, const wchar_t** filePath);
    // An entry read whole, with the extension of its path; null when it
    // cannot be read.
    std::unique_ptr<EPKCoverImage> ReadCoverImage(const wchar_t* path);
    // How a font file is to be read by the font cache, found once per open:
    // an obfuscated one (named by the encryption file with a method the
    // engine reads) is de-obfuscated with the key of the package's unique
    // identifier, or of another identifier when that one's result is no
    // font, and the record keeps the program. Any other file (not named,
    // encrypted otherwise, or whose key does not fit) has no program in the
    // record: its stored bytes are what the cache gets, read by the caller.
    // Null for an empty path or when memory runs out.
    const EPKFontProgram* FontProgram(const wchar_t* path);
    // Every EncryptedData entry of the encryption file with the path it
    // names, each read through FontProgram. 0, or 8 out of memory.
    int EncryptedFiles(std::vector<EPKEncryptedFile>& files);
    // The package's identifiers, the unique one first when the package
    // names it.
    const std::vector<CWideString>& Identifiers() const { return m_identifiers; }
    // Rebuilds the metadata record from the metadata values.
    void BuildMetadataRecord();

    // The cover the book shows: the image named by the metadata, the
    // manifest ids or the guide, in this order, only when it is an image;
    // and the cover page named by the guide or the manifest ids.
    const EPKManifestItem* CoverImageItem() const;
    const EPKManifestItem* CoverPageItem() const;

    // What the open read.
    const EPKMetadataRecord* MetadataRecord() const { return m_metadataRecord.get(); }
    // Metadata index 1 to 20; empty when absent.
    const CWideString& MetadataValue(int index) const;
    int SpineCount() const { return static_cast<int>(m_spine.size()); }
    // Chapter n, 1-based; null outside the spine.
    const EPKSpineEntry* SpineEntry(int chapter) const;
    const EPKManifestItem* FindItemByHref(std::wstring_view href) const;
    const EPKManifestItem* FindItemById(std::wstring_view id) const;
    size_t ManifestCount() const { return m_manifestByHref.size(); }
    const EPKManifestItem* NcxItem() const { return m_ncxItem; }
    const std::vector<std::unique_ptr<EPKNavPoint>>& NcxEntries() const { return m_ncxEntries; }
    const std::vector<std::unique_ptr<EPKGuideReference>>& SecondReferences() const { return m_secondReferences; }
    const std::vector<std::unique_ptr<EPKGuideReference>>& GuideReferences() const { return m_guideReferences; }
    const EPKCoverCandidates& CoverCandidates() const { return m_covers; }
    const std::vector<std::unique_ptr<EPKEncryptionEntry>>& EncryptionEntries() const { return m_encryption; }
    const CWideString& BookPath() const { return m_bookPath; }

    // The style system: the rule store, the parser of the package's style
    // sheets, and the registry of external sheets by path.
    CEPKRuleStore& RuleStore() override { return Styled()->m_ruleStore; }
    const CEPKRuleStore& RuleStore() const { return Styled()->m_ruleStore; }
    // Sheet, style and face ids; the first is 1.
    int NextSequenceId() override { return Styled()->m_ruleStore.NextSequenceId(); }
    // Null only when memory ran out when the package was made.
    CEPKCssParser* CssParser() override { return Styled()->m_cssParser.get(); }
    CZipArchive* Archive() override { return m_archive.get(); }
    // The sheet record of a path, made (new id, no imports, not loaded) when
    // the path is new; *made tells which. Null when memory runs out.
    EPKStyleSheet* FindOrAddStyleSheet(const CWideString& path, bool* made) override;
    size_t StyleSheetCount() const { return m_styleSheets.size(); }
    // The item of a file a style refers to: the manifest's, or a new one of
    // that media kind when the archive holds the file but the manifest does
    // not list it (null when the archive lacks it too). An item found with
    // media kind 0 takes the given kind. Throws std::bad_alloc.
    EPKManifestItem* FindOrAddResource(const CWideString& path, int mediaKind) override;
    // The registry of font families and their faces.
    EPKFontFamilies& FontFamilies() override { return Styled()->m_fontFamilies; }
    const EPKFontFamilies& FontFamilies() const { return Styled()->m_fontFamilies; }

private:
    friend class CEPKOpfReader;
    friend class CEPKNcxReader;

    int ReadEncryption(int* flags);
    // The EncryptedData entry whose cipher reference names the path, or null.
    const EPKEncryptionEntry* EncryptionEntryOf(const wchar_t* path) const;
    void Deobfuscate(EPKFontProgram& font, const EPKEncryptionEntry& entry) const;
    // A file the spine names more than once under different hrefs (each
    // with its own "#anchor") is one chapter per entry: chapter n keeps the
    // text, pictures and breaks from its anchor to the anchor of the next
    // spine entry into the file, so that every passage shows once.
    void KeepSpineRange(int chapter);
    // The bytes chapter n counts toward the book's size: its file's whole
    // size, or for a file the spine shares, the bytes of its passage.
    int64_t PassageSize(int chapter, const CWideString& file, int64_t whole);
    // The spine's entries grouped by document file, found once for the
    // spine: each index leads to the next index into the same file, and the
    // first of each group heads it. False (no groups) when memory ran out.
    bool GroupSpineFiles();
    // The package with its style system complete: the default sheet is
    // filed once after the open asked for it. Also behind the const
    // accessors; a package is used by one thread at a time.
    CEPKPackage* Styled() const
    {
        auto* self = const_cast<CEPKPackage*>(this);
        if (m_defaultSheetPending)
            self->ParseDefaultStyleSheet();
        return self;
    }
    void ParseDefaultStyleSheet();
    void FileDefaultSheetRules();
    // The chapter reader, made at the first chapter; null when memory ran
    // out.
    CEPKXHTMLReader* Reader();
    // The spine entry of chapter n, or null.
    EPKSpineEntry* Entry(int chapter) const;
    CWideString& MutableMetadataValue(int index);

    // First, so that it goes last: the engine's vocabulary and style
    // groups stay until the package has freed its styles.
    CEngineDocument m_engineDocument{EPKEngineUse()};
    std::unique_ptr<EPKMetadataRecord> m_metadataRecord;
    std::vector<std::unique_ptr<EPKNavPoint>> m_ncxEntries;
    // No reader fills it; the outline looks at it between the NCX and the
    // guide.
    std::vector<std::unique_ptr<EPKGuideReference>> m_secondReferences;
    std::vector<std::unique_ptr<EPKGuideReference>> m_guideReferences;
    EPKCoverCandidates m_covers;
    std::vector<EPKSpineEntry*> m_spine;
    // Keyed by a view of each item's href, which never changes once the
    // item is filed.
    EPKKeyMap<std::unique_ptr<EPKManifestItem>> m_manifestByHref;
    // Keyed by a view of the id text in the item's ids, whose buffer stays
    // put while the item lives (the ids only grow, by swapping texts over).
    EPKKeyMap<EPKManifestItem*> m_manifestById;
    // Keyed by a view of the href of each entry's item.
    EPKKeyMap<std::unique_ptr<EPKSpineEntry>> m_spineByHref;
    // Index 0 is never filled.
    std::vector<CWideString> m_metadataValues;
    std::unique_ptr<CZipArchive> m_archive;
    CWideString m_bookPath;
    int m_openStatus = -1;
    CWideString m_failedPart;
    EPKManifestItem* m_ncxItem = nullptr;
    std::vector<std::unique_ptr<EPKEncryptionEntry>> m_encryption;
    std::vector<CWideString> m_identifiers;
    // Font files read for the font cache, by path.
    std::map<CWideString, EPKFontProgram, EPKKeyLess> m_fontPrograms;
    CEPKRuleStore m_ruleStore;
    std::unique_ptr<CEPKCssParser> m_cssParser;
    std::map<CWideString, std::unique_ptr<EPKStyleSheet>, EPKKeyLess> m_styleSheets;
    EPKFontFamilies m_fontFamilies;
    bool m_defaultSheetPending = false;
    std::unique_ptr<CEPKXHTMLReader> m_reader;
    // Documents queued by frames while a chapter is read.
    std::vector<EPKSpineEntry*> m_pendingEntries;
    // By spine index: the first and the next spine index into the same
    // document file (SIZE_MAX after the last); empty until the first chapter
    // is kept to its range, and for entries without item.
    std::vector<size_t> m_firstSameFile;
    std::vector<size_t> m_nextSameFile;
    // Passage sizes of shared files by spine index (-1 not yet read).
    std::vector<int64_t> m_passageSizes;
};
