// Changes a reader makes to an opened document without rewriting it: form
// values typed in, extension parts the reading kit keeps its data in, and
// the package saved afterwards.
#pragma once

#include <cstdint>

#include "Engine/VELM/PageContent/Resources/FileData.h"

// An extension part to add or replace. Its data comes from the file when a
// path is given, else from the record's bytes.
struct XEKExtensionRecord {
    const wchar_t* partID = nullptr;
    const wchar_t* name = nullptr;
    const wchar_t* version = nullptr;
    const wchar_t* author = nullptr;
    const wchar_t* company = nullptr;
    const wchar_t* filePath = nullptr;
    const XEKFileData* data = nullptr;
};

class IXEKDocUpdater {
public:
    static constexpr int kInterfaceId = 159;

    // 159 itself, 32 the document's IXEKDoc, others as the document answers.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKDocUpdater() = default;
    // Save with the mode and no flags.
    virtual int SaveWithMode(int mode) = 0;
    // Saves the package when something changed: 0, or a status code.
    virtual int Save(int mode, int flags) = 0;
    virtual int AddExtension(const XEKExtensionRecord* record) = 0;
    virtual int RemoveExtension(const wchar_t* partID) = 0;
    // path: the form's name and the field's joined by ':'.
    virtual int SetFormFieldValue(const wchar_t* path, const wchar_t* value) = 0;
    virtual int LoadFormData(int formIndex, const uint8_t* bytes, int count) = 0;
};
