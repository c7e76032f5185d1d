// Plain status codes of the EPUB engine. Its location codes (file number times
// 10000 plus a place) are named in the file that returns them, with the file
// numbers of EngineResult::LocationFile: kEpubPackage, kEpubStyleSheets,
// kEpubPackageFiles, kEpubXmlReRead, kEpubBook and kEpubChapter.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace EPKResult {

constexpr int kBase = EngineResult::Range::kEPK.first;

constexpr int kNoVocabulary = kBase + 0;      // the engine's vocabulary was not built
constexpr int kNoArchive = kBase + 1;         // the package has no ZIP archive object
constexpr int kEarlierOpenFailed = kBase + 2; // a package whose open failed is not opened again
// The first rootfile of container.xml has an empty path; a container.xml
// that names none fails in its reader (EPKContainerCode::kNoRootfile).
constexpr int kNoRootfile = kBase + 3;
constexpr int kSpineEntryWithoutItem = kBase + 5;
constexpr int kPartArguments = kBase + 6;    // no archive, no part path or no reader
constexpr int kChapterArguments = kBase + 7; // no archive, package or chapter, or an empty path
constexpr int kStyleArguments = kBase + 8;   // no package, sheet, archive or path for a style sheet
constexpr int kPartRead = kBase + 9;         // the part is missing from the archive or unreadable
constexpr int kChapterRead = kBase + 10;     // a chapter's entry cannot be read
constexpr int kSheetRead = kBase + 11;       // a style sheet's entry cannot be read
constexpr int kSheetDecode = kBase + 12;     // a style sheet's bytes give no text
constexpr int kPartParse = kBase + 13;       // the part's XML could not be read
constexpr int kSheetParse = kBase + 15;      // a style sheet could not be parsed
constexpr int kNoSpine = kBase + 19;         // the package file has no spine element
constexpr int kXmlStreamOpen = kBase + 22;
constexpr int kXmlStreamRead = kBase + 23;
constexpr int kXmlError = kBase + 24;    // malformed XML, data after a stop, or an unsupported encoding
constexpr int kNoBody = kBase + 25;      // a chapter stopped before its body began
constexpr int kNotStarted = kBase + 401; // no path, or the engine is not started
constexpr int kBookNotOpen = kBase + 402;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kEPK, kBookNotOpen));

} // namespace EPKResult

// The container reader's (ContainerReader.cpp), which a reader tells apart.
namespace EPKContainerCode {
constexpr int kFile = EngineResult::LocationFile::kEpubPackageFiles;
// container.xml was read but names no rootfile.
constexpr int kNoRootfile = EngineResult::Location(kFile, 60);
} // namespace EPKContainerCode
