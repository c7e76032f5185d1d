// Status codes of the VPK package container (5000-5072). Detailed failures
// inside these groups carry location codes of the package's source files,
// whose file numbers are EngineResult::LocationFile's kVPKPackage to
// kVPKPackageSave.
#pragma once

namespace VPKResult {

// Header.
constexpr int kBadSignature = 5000;   // not "@VPK"
constexpr int kBadVersion = 5001;     // neither 0x0100 nor 0x0101
constexpr int kBadHeaderField = 5002; // count, reserved byte, width or first-section offset
constexpr int kHeaderReadFailed = 5003;
constexpr int kHeaderWriteFailed = 5004;
constexpr int kHeaderUpdateFailed = 5005;

// Index sections.
constexpr int kSectionFormat = 5010; // width or version the section cannot be read with
constexpr int kBadSectionHeader = 5021;
constexpr int kDigestMismatch = 5022; // also a block whose checksum does not match
constexpr int kBadNameTable = 5023;
constexpr int kBadEntryTable = 5024;
constexpr int kUnreadableData = 5025; // a block that is not (wholly) in the file
constexpr int kShortChain = 5026;

// Writing a section.
constexpr int kSectionHeaderWrite = 5031;
constexpr int kSectionHeaderComplete = 5032;
constexpr int kNameTableWrite = 5033;
constexpr int kEntryTableWrite = 5034;
constexpr int kDataAreaWrite = 5035;
constexpr int kNextFieldWrite = 5036;
constexpr int kBaseFieldWrite = 5037;

// Paths and the folder tree.
constexpr int kBadPath = 5050;
constexpr int kBadNodeName = 5051;
constexpr int kCannotRemoveNode = 5052;
constexpr int kNoPart = 5054;

// The package object.
constexpr int kNoFolders = 5060; // work or resource folder missing, bad Create arguments
constexpr int kInconsistentEntries = 5061;
constexpr int kSchemaPartFailed = 5062;
constexpr int kNoStream = 5063;
constexpr int kBadEntryKind = 5064;
constexpr int kNoTempStream = 5065;
constexpr int kCannotCreateFile = 5066;
constexpr int kNoSchemaFile = 5068;
constexpr int kBadWriteArgument = 5070;
constexpr int kNoDataStream = 5071;
constexpr int kReadOnly = 5072;

} // namespace VPKResult
