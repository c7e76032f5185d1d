// The annotation a graphic unit or form control may carry: a typed note
// with its author, date, flags, texts and the gallery of a stamp or an
// attachment.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Interactive/IXEKAnnot.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/CustomObject.h"

// The gallery of a stamp (the signature's unit ID) or an attachment (the
// attached part).
struct XEKGalleryRecord {
    CXEKPartRef attachment;
    int32_t signature = 0;
};

class CXEKAnnotElement;
class CXMLWriter;

class CXEKAnnot final : public CXEKNode, public IXEKAnnot {
public:
    // The flag word's bits.
    static constexpr int32_t kFlagHidden = 1;
    static constexpr int32_t kFlagPrintable = 2;
    static constexpr int32_t kFlagFixedZoom = 4;
    static constexpr int32_t kFlagFixedRotation = 8;
    static constexpr int kFlagBits = 5;

    // The types that have a word in the element, and the two whose gallery
    // means something.
    static constexpr int32_t kTypeStamp = 10;
    static constexpr int32_t kTypeAttachment = 12;

    static constexpr int kNoModDate = 1260;
    static constexpr int kNoCreator = 1261;

    // Registers the host through which a graphic unit frees its annotation.
    CXEKAnnot();
    ~CXEKAnnot() override { delete galleries; }
    int GetTypeCode() const override { return 31; }
    CXEKElement* GetElement() override;
    CXEKAnnotElement* EnsureElement();
    int32_t GetFlag() const { return flag; }
    // End hook: 1261 without a creator, 1260 without a modification date
    // (logged with the unit's ID); the gallery then takes the annotation as
    // its parent and its document.
    int FinishLoad();
    // Appends the gallery's part path when there is one.
    void CollectPartPaths(std::vector<CWideString>& paths) const;
    // "%4d-%2d-%2dT%2d:%2d:%2d" of the UTC time, blanks before one-digit
    // fields, as books store the modification date.
    static CWideString FormatModDate(std::time_t time);
    // The word of the type in the element; null for a type without one.
    static const wchar_t* TypeWord(int32_t type);

    void* QueryInterface(int id) override;
    const wchar_t* GetCreator() const override { return creator.GetStringOrNull(); }
    const wchar_t* GetLastModDate() const override { return lastModDate.GetStringOrNull(); }
    int32_t GetType() const override { return type; }
    const wchar_t* GetRemark() const override { return remark.GetStringOrNull(); }
    const wchar_t* GetAssociate() const override { return associate.GetStringOrNull(); }
    int GetFlagBit(int bit) const override;
    int32_t GetSignature() const override;

    int32_t type = 0;
    CWideString creator;
    int32_t flag = 0;
    CWideString lastModDate;
    CWideString remark;
    CWideString associate;
    CWideString customInfomation;
    XEKGalleryRecord* galleries = nullptr;
};

// The companion of an annotation: its editor, its move into another
// document and the writer of the "Annot" element's content.
class CXEKAnnotElement final : public CXEKElement, public IXEKAnnotEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKAnnot;
    static constexpr int kNoTypeWord = EngineResult::Location(kFile, 155);
    static constexpr int kWriteType = EngineResult::Location(kFile, 156);
    static constexpr int kWriteCreator = EngineResult::Location(kFile, 157);
    static constexpr int kWriteFlag = EngineResult::Location(kFile, 158);
    static constexpr int kWriteModDate = EngineResult::Location(kFile, 159);
    static constexpr int kWriteRemark = EngineResult::Location(kFile, 160);
    static constexpr int kWriteAssociate = EngineResult::Location(kFile, 161);
    static constexpr int kWriteCustomInfomation = EngineResult::Location(kFile, 162);
    static constexpr int kWriteGalleriesStart = EngineResult::Location(kFile, 163);
    static constexpr int kWriteSignature = EngineResult::Location(kFile, 164);
    static constexpr int kWriteAttachment = EngineResult::Location(kFile, 165);
    static constexpr int kWriteGalleriesEnd = EngineResult::Location(kFile, 166);

    using CXEKElement::CXEKElement;

    // A stamp's signature number is renumbered through the new context's
    // ID map; an attachment's part follows into the new package.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    void* QueryInterface(int id) override;
    void SetCreator(const wchar_t* text) override;
    void SetType(int32_t type) override;
    void SetRemark(const wchar_t* text) override;
    void SetAssociate(const wchar_t* text) override;
    void SetFlagBit(int bit, bool value) override;
    int SetSignature(int32_t number) override;

    // The attributes and children of the "Annot" element the caller has
    // opened: 5 without a writer, 20170155 for a type without a word, 1261
    // without a creator, 1260 without a date, or the location of the first
    // step the writer refused; what was written stays.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

private:
    CXEKAnnot& Annot() const { return *static_cast<CXEKAnnot*>(m_owner); }
    // Stamps the date with the current time, then marks the change.
    void Touched();
};
