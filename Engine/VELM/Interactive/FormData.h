// The data of one form: an XML document of free structure whose fields are
// addressed by element paths. A form holds two of them, the values its
// controls start with and the current ones, each stored as a package part.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"

class CXEKDocContext;

class CXEKFormData {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKFormData;
    static constexpr int kLoadPartNoPath = EngineResult::Location(kFile, 45);
    static constexpr int kLoadPartRead = EngineResult::Location(kFile, 50);
    static constexpr int kLoadPartParse = EngineResult::Location(kFile, 52);
    static constexpr int kLoadNoInput = EngineResult::Location(kFile, 62);
    static constexpr int kLoadParse = EngineResult::Location(kFile, 66);
    static constexpr int kSaveNoTarget = EngineResult::Location(kFile, 76);
    static constexpr int kSaveDocument = EngineResult::Location(kFile, 81);
    static constexpr int kSaveEmpty = EngineResult::Location(kFile, 87);

    // What a data part holds when its form has no data at all: the
    // declaration alone, so the part still reads as XML.
    static constexpr char kEmptyPart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

    // 0; 1 for an empty path or a path the document cannot set (the
    // changed flag stays); 8 when no document can be made.
    int SetValue(const CWideString& path, const CWideString& value);
    // 4 for an empty path or without document; else out is emptied and 0
    // (the text copied out) or 1 when the path does not resolve.
    int GetValue(const CWideString& path, CWideString& out) const;
    // The same over the caller's texts (a null text is empty): a field
    // path taken from a qualified name is not copied first.
    int SetValue(const wchar_t* path, const wchar_t* value);
    int GetValue(const wchar_t* path, CWideString& out) const;
    // A caller's bytes replace the document; the holder is then changed.
    // Without a document after a parse that failed.
    int Load(CXEKDocContext* context, const uint8_t* buffer, int length);
    // The stored part parsed into the document; the changed flag stays.
    int LoadPart(CXEKDocContext* context, const CWideString& partPath);
    // Writes the document (or, without one, the empty part) into the part.
    int Save(CXEKDocContext* context, const CWideString& partPath) const;

    bool IsChanged() const { return changed != 0; }
    CXMLDOMDocument* GetDocument() const { return document.get(); }

    std::unique_ptr<CXMLDOMDocument> document;
    uint8_t changed = 0;
};
