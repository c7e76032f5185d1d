// The package file as the reading kit and the EPUB engine hold it: open a
// VELM package from a path or a stream, read its version, documents,
// metadata and protection, and open its documents with their passwords.
#pragma once

#include <cstdint>

#include "Engine/VELM/XEKInterface.h"

class IXEKDoc;
class IXEKDocInfo;
class IXEKStream;

// One problem CheckDocument found. Both texts are new[] arrays.
struct XEKDiagnostic {
    int32_t level = 2; // 1 warning, 2 error, 3 fatal
    int32_t code = 0;
    wchar_t* location = nullptr;
    wchar_t* message = nullptr;
};

class IXEKVELMFile {
public:
    static constexpr int kInterfaceID = 24;
    // OpenDocument with a password that does not open the protected
    // document.
    static constexpr int kWrongPassword = 50;
    virtual ~IXEKVELMFile() = default;
    // kXEKInterfaceObject the implementation, 24 this interface, 104 the
    // package editor (IXEKPackageEditor.h); other ids null.
    virtual void* QueryInterface(int id) = 0;
    virtual int Open(const wchar_t* path, int sectionCount) = 0;
    virtual int OpenStream(IXEKStream* stream, int sectionCount) = 0;
    // A separate object over the same file, opened read-only; null when
    // nothing was opened or the clone fails.
    virtual IXEKVELMFile* Clone(int sectionCount) = 0;
    virtual int Close() = 0;
    virtual int GetFormatVersion(int32_t* version, int32_t* profile) = 0;
    virtual int GetSectionCount(int* count) = 0;
    virtual int GetDocCount(int* count) = 0;
    virtual int FindDocIndex(const wchar_t* id, int* index) = 0;
    virtual IXEKDocInfo* GetDocInfo(int n) = 0;
    virtual int CheckDocument(int n, XEKDiagnostic** out, int* count, const wchar_t* password) = 0;
    virtual void ReleaseDiagnostics(XEKDiagnostic* records, int count) = 0;
    virtual bool IsDocProtected(int n) = 0;
    virtual int GetSecurityType(int n) = 0;
    // 50 for a password that does not open a protected document.
    virtual int OpenDocument(IXEKDoc** out, int n, const wchar_t* password) = 0;
    virtual void CloseDocument(IXEKDoc* doc) = 0;
};
