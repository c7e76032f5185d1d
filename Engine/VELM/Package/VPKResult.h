// Status codes of the VPK package container (5000-5072). Detailed failures
// inside these groups carry location codes of the package's source files,
// whose file numbers are EngineResult::LocationFile's kVPKPackage to
// kVPKPackageSave.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace VPKResult {

constexpr int kBase = EngineResult::Range::kVPK.first;

// Header.
constexpr int kBadSignature = kBase + 0;   // not "@VPK"
constexpr int kBadVersion = kBase + 1;     // neither 0x0100 nor 0x0101
constexpr int kBadHeaderField = kBase + 2; // count, reserved byte, width or first-section offset
constexpr int kHeaderReadFailed = kBase + 3;
constexpr int kHeaderWriteFailed = kBase + 4;
constexpr int kHeaderUpdateFailed = kBase + 5;

// Index sections.
constexpr int kSectionFormat = kBase + 10; // width or version the section cannot be read with
constexpr int kBadSectionHeader = kBase + 21;
constexpr int kDigestMismatch = kBase + 22; // also a block whose checksum does not match
constexpr int kBadNameTable = kBase + 23;
constexpr int kBadEntryTable = kBase + 24;
constexpr int kUnreadableData = kBase + 25; // a block that is not (wholly) in the file
constexpr int kShortChain = kBase + 26;

// Writing a section.
constexpr int kSectionHeaderWrite = kBase + 31;
constexpr int kSectionHeaderComplete = kBase + 32;
constexpr int kNameTableWrite = kBase + 33;
constexpr int kEntryTableWrite = kBase + 34;
constexpr int kDataAreaWrite = kBase + 35;
constexpr int kNextFieldWrite = kBase + 36;
constexpr int kBaseFieldWrite = kBase + 37;

// Paths and the folder tree.
constexpr int kBadPath = kBase + 50;
constexpr int kBadNodeName = kBase + 51;
constexpr int kCannotRemoveNode = kBase + 52;
constexpr int kNoPart = kBase + 54;

// The package object.
constexpr int kNoFolders = kBase + 60; // work or resource folder missing, bad Create arguments
constexpr int kInconsistentEntries = kBase + 61;
constexpr int kSchemaPartFailed = kBase + 62;
constexpr int kNoStream = kBase + 63;
constexpr int kBadEntryKind = kBase + 64;
constexpr int kNoTempStream = kBase + 65;
constexpr int kCannotCreateFile = kBase + 66;
constexpr int kNoSchemaFile = kBase + 68;
constexpr int kBadWriteArgument = kBase + 70;
constexpr int kNoDataStream = kBase + 71;
constexpr int kReadOnly = kBase + 72;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kVPK, kReadOnly));

} // namespace VPKResult
