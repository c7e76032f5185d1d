// The resource files of the font code: the predefined CMaps and the
// CID-to-Unicode tables below the resource root. Names come from documents,
// so only plain names become file names. The CMaps and tables read them
// here, below the engine-wide tables that cache what they read.
#pragma once

#include <cstddef>

class CDPKStdFile;

// Longest CMap or collection name that becomes a file name.
constexpr size_t kDPKMaxResourceFileName = 127;

// Whether a name from a document may become a resource file name: 1 to
// kDPKMaxResourceFileName characters of [A-Za-z0-9._+-], not starting with a
// dot. Anything else ("../x", "/dev/zero", an over-long name) is no file.
bool DPKIsResourceFileName(const char* name);

// The predefined CMap "Resource/CMap/<name>" below the resource root, open
// for reading; the caller deletes it. Null when it does not open or the
// name is not a plain resource name (see DPKIsResourceFileName).
CDPKStdFile* DPKOpenCMapFile(const char* name);
// "Resource/CIDToUnicode/<collection>.cidToUnicode", as DPKOpenCMapFile.
CDPKStdFile* DPKOpenUnicodeTableFile(const char* collection);
