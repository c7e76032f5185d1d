// The package file's editing side: saving the open package, writing it into
// a new package file, and new empty documents in it (how books of other
// formats become VELM books). A package file answers it to
// QueryInterface(IXEKPackageEditor::kInterfaceID) (its companion,
// VELMFileElement.h, implements it).
#pragma once

#include <cstdint>

class IXEKDoc;
class IXEKSaveProgress;

class IXEKPackageEditor {
public:
    static constexpr int kInterfaceID = 104;
    virtual ~IXEKPackageEditor() = default;
    // 104 this interface; 24 the file's IXEKVELMFile; other ids the file's.
    virtual void* QueryInterface(int id) = 0;
    // Every document into a new package file at path: version 0x100, 0x101
    // or 0x102, profile 1, 2, 4, 8 or 16.
    virtual int SaveAs(const wchar_t* path, int32_t version, int32_t profile) = 0;
    virtual int SaveAsWithProgress(const wchar_t* path, int32_t version, int32_t profile,
                                   IXEKSaveProgress* progress) = 0;
    // In place: mode 1 appends a section, 0 writes the package anew.
    virtual int Save() = 0;
    virtual int SaveWithMode(int mode, int flag) = 0;
    // A new empty document at index (the count appends).
    virtual int CreateDocument(int index, IXEKDoc** out) = 0;
};
