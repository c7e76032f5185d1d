// Plain status codes of the EPUB engine. Its location codes (file number times
// 10000 plus a place) are named in the file that returns them, with the file
// numbers of EngineResult::LocationFile: kEpubPackage, kEpubStyleSheets,
// kEpubPackageFiles, kEpubXmlReRead, kEpubBook and kEpubChapter.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace EPKResult {

constexpr int kNoVocabulary = 7200;      // the engine's vocabulary was not built
constexpr int kNoArchive = 7201;         // the package has no ZIP archive object
constexpr int kEarlierOpenFailed = 7202; // a package whose open failed is not opened again
// The first rootfile of container.xml has an empty path; a container.xml
// that names none fails in its reader (EPKContainerCode::kNoRootfile).
constexpr int kNoRootfile = 7203;
constexpr int kSpineEntryWithoutItem = 7205;
constexpr int kPartArguments = 7206;  // no archive, no part path or no reader
constexpr int kChapterArguments = 7207; // no archive, package or chapter, or an empty path
constexpr int kStyleArguments = 7208; // no package, sheet, archive or path for a style sheet
constexpr int kPartRead = 7209;       // the part is missing from the archive or unreadable
constexpr int kChapterRead = 7210;    // a chapter's entry cannot be read
constexpr int kSheetRead = 7211;      // a style sheet's entry cannot be read
constexpr int kSheetDecode = 7212;    // a style sheet's bytes give no text
constexpr int kPartParse = 7213;      // the part's XML could not be read
constexpr int kSheetParse = 7215;     // a style sheet could not be parsed
constexpr int kNoSpine = 7219;        // the package file has no spine element
constexpr int kXmlStreamOpen = 7222;
constexpr int kXmlStreamRead = 7223;
constexpr int kXmlError = 7224;   // malformed XML, data after a stop, or an unsupported encoding
constexpr int kNoBody = 7225;     // a chapter stopped before its body began
constexpr int kNotStarted = 7601; // no path, or the engine is not started
constexpr int kBookNotOpen = 7602;

} // namespace EPKResult

// The container reader's (ContainerReader.cpp), which a reader tells apart.
namespace EPKContainerCode {
constexpr int kFile = EngineResult::LocationFile::kEpubPackageFiles;
// container.xml was read but names no rootfile.
constexpr int kNoRootfile = EngineResult::Location(kFile, 60);
} // namespace EPKContainerCode
