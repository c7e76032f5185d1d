// The editing interface of a document's metadata, what a caller gets from
// the metadata with QueryInterface(113). Every change marks the metadata
// modified, which tells the owning document that its content changed.
#pragma once

#include <cstdint>

struct XEKCustomItem;
struct XEKFileData;
struct XEKStringRecord4;

class IXEKDocInfoEditor {
public:
    static constexpr int kInterfaceID = 113;
    virtual ~IXEKDocInfoEditor() = default;
    // 113 this interface, 33 the metadata's IXEKDocInfo; other ids are the
    // metadata's answer.
    virtual void* QueryInterface(int id) = 0;

    // A new DocID from the system's UUID generator.
    virtual int RegenerateDocId() = 0;
    virtual int SetTitle(const wchar_t* text) = 0;
    virtual int SetAuthor(const wchar_t* text) = 0;
    virtual int SetSubject(const wchar_t* text) = 0;
    virtual int SetKeywords(const wchar_t* text) = 0;
    // Makes the record when there is none (8 when it cannot).
    virtual int SetCreatorInfo(const XEKStringRecord4& record) = 0;
    virtual int RemoveCreatorInfo() = 0;
    virtual int SetModDate(const wchar_t* text) = 0;
    virtual int SetModifierInfo(const XEKStringRecord4& record) = 0;
    virtual int RemoveModifierInfo() = 0;
    virtual int SetDocType(const wchar_t* text) = 0;
    // A new cover image part from the bytes, named after the record's file.
    virtual int SetCover(const XEKFileData& data) = 0;
    virtual int RemoveCover() = 0;
    // 5 for an index out of range.
    virtual int SetCustomInfo(int index, const XEKCustomItem& item) = 0;
    virtual int AddCustomInfo(const XEKCustomItem& item) = 0;
    virtual int RemoveCustomInfo(int index) = 0;
};
