// The metadata of a document as its DocInfo element gives them: identifier,
// titles and dates, creator and modifier records, custom name-value pairs
// and the paths of the cover and metadata parts.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/IXEKDocInfo.h"
#include "Engine/VELM/Document/XEKDocInfoEditor.h"
#include "Engine/VELM/PageContent/Node.h"

class CVPKPackage;
class CXMLWriter;
struct XEKFileData;

// One custom item of the metadata.
struct XEKStringPairRecord {
    CWideString itemName;
    CWideString itemValue;
};

class CXEKCreatorInfo final : public CXEKNode {
public:
    int GetTypeCode() const override { return 11; }
    CWideString creator;
    CWideString creationDate;
    CWideString version;
    CWideString creatorID;
};

class CXEKModifierInfo final : public CXEKNode {
public:
    int GetTypeCode() const override { return 12; }
    CWideString modifier;
    CWideString modDate;
    CWideString version;
    CWideString modifierID;
};

class CXEKDocInfoElement;

class CXEKDocInfo final : public CXEKNode, public IXEKDocInfo {
public:
    ~CXEKDocInfo() override;
    int GetTypeCode() const override { return 13; }
    CXEKElement* GetElement() override;
    CXEKDocInfoElement* EnsureElement();
    // End hook: the cover and metadata paths become absolute. Always 0.
    int FinishLoad();

    void* QueryInterface(int id) override;
    const wchar_t* GetDocId() override { return OrNull(docID); }
    int GetDocIdBytes(uint8_t out[16]) override;
    const wchar_t* GetTitle() override { return OrNull(title); }
    const wchar_t* GetAuthor() override { return OrNull(author); }
    const wchar_t* GetSubject() override { return OrNull(subject); }
    const wchar_t* GetKeywords() override { return OrNull(keywords); }
    int GetCreatorInfo(XEKStringRecord4* out) override;
    const wchar_t* GetModDate() override { return OrNull(modDate); }
    int GetModifierInfo(XEKStringRecord4* out) override;
    const wchar_t* GetDocType() override { return OrNull(docType); }
    int GetCover(XEKFileData* out) override;
    int ReleaseCover(XEKFileData* data) override;
    int GetCustomInfoCount() override;
    int GetCustomInfo(int index, XEKCustomItem* out) override;

    CWideString docID;
    CWideString title;
    CWideString author;
    CWideString subject;
    CWideString keywords;
    CXEKCreatorInfo* creatorInfo = nullptr;
    CWideString modDate;
    CXEKModifierInfo* modifierInfo = nullptr;
    CWideString docType;
    CWideString cover;
    std::vector<XEKStringPairRecord>* customInfo = nullptr;
    CWideString metadata;

private:
    static const wchar_t* OrNull(const CWideString& text) { return text.IsEmpty() ? nullptr : text.GetString(); }
};

// 32 upper-case hexadecimal digits of 16 bytes from the system's UUID
// generator.
CWideString XEKNewDocID();

// The editing companion of the metadata: its IXEKDocInfoEditor, and the
// writer of the DocInfo element.
class CXEKDocInfoElement final : public CXEKElement, public IXEKDocInfoEditor {
public:
    using CXEKElement::CXEKElement;

    bool IsModified() const override { return m_modified != 0; }
    void SetModified() override;
    void ClearModified() override { m_modified = 0; }

    void* QueryInterface(int id) override;
    int RegenerateDocId() override;
    int SetTitle(const wchar_t* text) override { return Set(Info().title, text); }
    int SetAuthor(const wchar_t* text) override { return Set(Info().author, text); }
    int SetSubject(const wchar_t* text) override { return Set(Info().subject, text); }
    int SetKeywords(const wchar_t* text) override { return Set(Info().keywords, text); }
    int SetCreatorInfo(const XEKStringRecord4& record) override;
    int RemoveCreatorInfo() override;
    int SetModDate(const wchar_t* text) override { return Set(Info().modDate, text); }
    int SetModifierInfo(const XEKStringRecord4& record) override;
    int RemoveModifierInfo() override;
    int SetDocType(const wchar_t* text) override { return Set(Info().docType, text); }
    // Writes the new cover part before the old one is removed, so that a
    // failed write leaves the old cover named and in place.
    int SetCover(const XEKFileData& data) override;
    int RemoveCover() override;
    int SetCustomInfo(int index, const XEKCustomItem& item) override;
    int AddCustomInfo(const XEKCustomItem& item) override;
    int RemoveCustomInfo(int index) override;

    // The DocInfo element's children for the version; saveAs writes a new
    // DocID (not stored). 5 without a writer.
    int Write(CXMLWriter* writer, int32_t version, int32_t profile, int saveAs);
    // Cover and metadata parts copied into a package saved under a new name.
    int CopyParts(CVPKPackage* source, CVPKPackage* target);

private:
    CXEKDocInfo& Info() const { return *static_cast<CXEKDocInfo*>(m_owner); }
    int Set(CWideString& field, const wchar_t* text);

    uint8_t m_modified = 0;
};
