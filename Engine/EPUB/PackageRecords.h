// The records of a parsed EPUB package: manifest items, spine entries,
// references to places in the package, guide references, navPoints of the
// NCX, encryption entries, the metadata record and a cover image read whole.
// The package (Package.h) owns them all; pointers between them stay valid
// while the package lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"

// What a manifest item is.
namespace EPKMediaKind {
constexpr int kOther = 0;
constexpr int kStyleSheet = 2; // "text/css"
constexpr int kNcx = 3;        // named by the spine's toc attribute
constexpr int kSpineDocument = 4;
constexpr int kImage = 6;         // a media type beginning with "image/"
constexpr int kFont = 7;          // the "src" of a font face
constexpr int kFrameDocument = 5; // the source of a frame
constexpr int kXhtml = 8;         // "application/xhtml+xml", not in the spine
} // namespace EPKMediaKind

struct EPKManifestItem {
    CWideString href; // the item's path inside the package
    int mediaKind = EPKMediaKind::kOther;
    int resourceId = 0;           // from the package's id counter once a chapter refers to it; 0 before
    int spineIndex = 0;           // 1-based position of its last itemref; 0 not in the spine
    std::vector<CWideString> ids; // every id given to this path
    CWideString fallbackId;       // the id of the item to read in its place, when it has one
};

// A place in the package: a path with an optional "#" and anchor.
struct EPKLinkTarget {
    CWideString href;
    EPKManifestItem* item = nullptr; // the item of the path, when the manifest has it
    CWideString anchor;              // after the first "#"; empty without one
};

// Kinds of guide references.
namespace EPKGuideKind {
constexpr int kOther = 0;
constexpr int kText = 1;       // "text"
constexpr int kCover = 2;      // "cover"
constexpr int kCoverImage = 3; // "other.ms-coverimage-standard"
} // namespace EPKGuideKind

struct EPKGuideReference {
    CWideString title;
    int kind = EPKGuideKind::kOther;
    EPKLinkTarget target;
};

// Status of a spine entry's parsed content.
namespace EPKChapterStatus {
constexpr int kParsed = 0;
constexpr int kNeverParsed = -1;
constexpr int kReleased = -2;
} // namespace EPKChapterStatus

struct EPKChapterContent;

// A document of the package: a spine chapter, or the source of a frame.
struct EPKSpineEntry {
    EPKSpineEntry();
    ~EPKSpineEntry();
    EPKSpineEntry(const EPKSpineEntry&) = delete;
    EPKSpineEntry& operator=(const EPKSpineEntry&) = delete;

    EPKManifestItem* item = nullptr;
    // A page of a picture book: a fixed-layout page, or the page standing in
    // for a picture the spine names.
    bool picturePage = false;
    std::unique_ptr<EPKChapterContent> content; // the parsed chapter, or null
    // kNeverParsed, kReleased, kParsed, or the code of a failed parse.
    int status = EPKChapterStatus::kNeverParsed;
    // The chapter's own sheet id (its style elements and attributes; 0 until
    // first read) and the sheets in force for it, in order.
    int sheetId = 0;
    std::vector<int> sheets;
};

// Kinds of encryption entries.
namespace EPKEncryptionKind {
constexpr int kEncryptedKey = 1;
constexpr int kEncryptedData = 2;
} // namespace EPKEncryptionKind

struct EPKEncryptionEntry {
    int kind = 0;
    CWideString id;
    CWideString algorithm;
    CWideString keyName;
    // The CipherReference URI of an EncryptedData, the CipherValue text of an
    // EncryptedKey.
    CWideString cipherReference;
    CWideString retrievalUri;
    CWideString retrievalType;
};

// A navPoint of the NCX, with the navPoints inside it.
struct EPKNavPoint {
    std::unique_ptr<std::vector<std::unique_ptr<EPKNavPoint>>> children; // null: none
    CWideString label;
    EPKLinkTarget target;
    int playOrder = 0;
    int sequence = 0; // 1-based order of creation within the NCX
};

// The metadata of the package, one text (or null) per slot: slot k holds
// metadata index k + 1.
struct EPKMetadataRecord {
    static constexpr int kSlots = 20;
    static constexpr int kTitle = 0;
    static constexpr int kLanguage = 1;
    static constexpr int kSubject = 2;
    static constexpr int kCreator = 3;
    static constexpr int kAuthor = 4;
    static constexpr int kPublisher = 5;
    static constexpr int kIdentifier = 6;
    // Slots 7 and 8 are reserved and stay null.
    static constexpr int kDescription = 9;
    static constexpr int kCoverage = 10;
    static constexpr int kSource = 11;
    static constexpr int kDate = 12;
    static constexpr int kRights = 13;
    static constexpr int kContributor = 14;
    static constexpr int kType = 15;
    static constexpr int kFormat = 16;
    static constexpr int kRelation = 17;
    static constexpr int kBuilder = 18;
    static constexpr int kBuilderVersion = 19;

    const wchar_t* values[kSlots] = {};
};

// A package entry read whole, for a cover.
struct EPKCoverImage {
    wchar_t extension[32] = {}; // after the path's last ".", at most 31 characters
    int64_t length = 0;
    std::unique_ptr<unsigned char[]> bytes;
};

// Font obfuscation methods of META-INF/encryption.xml (FontObfuscation.h).
namespace EPKFontMethod {
constexpr int kNone = 0;   // not an obfuscation algorithm this engine reads
constexpr int kIdpf = 1;   // "http://www.idpf.org/2008/embedding"
constexpr int kLegacy = 2; // "http://ns.adobe.com/pdf/enc#RC"
} // namespace EPKFontMethod

// What became of a font file when it was read for the font cache.
namespace EPKFontOutcome {
constexpr int kPlain = 0;        // not listed as encrypted: read as it is
constexpr int kDeobfuscated = 1; // de-obfuscated into a font
constexpr int kNoKey = 2;        // no identifier of the package gives a key of the method
constexpr int kNotFont = 3;      // de-obfuscated with every key, never a font
constexpr int kOtherMethod = 4;  // encrypted with an algorithm the engine does not read
constexpr int kUnreadable = 5;   // the archive cannot give the file
} // namespace EPKFontOutcome

// A file META-INF/encryption.xml lists, as reading it for the font cache
// went: its path in the package, the obfuscation method (EPKFontMethod) and
// the outcome (EPKFontOutcome).
struct EPKEncryptedFile {
    CWideString path;
    int method = 0;
    int outcome = 0;
};
