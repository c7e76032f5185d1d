// The annotation a graphic unit or form control may carry, and the custom
// objects (an application's named properties) attached to units.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/Node.h"

// The gallery of a stamp (the signature's unit ID) or an attachment (the
// attached part).
struct XEKGalleryRecord {
    CXEKPartRef attachment;
    int32_t signature = 0;
};

class CXEKAnnotElement;
class CXMLWriter;

class CXEKAnnot final : public CXEKNode {
public:
    // The flag word's bits.
    static constexpr int32_t kFlagHidden = 1;
    static constexpr int32_t kFlagPrintable = 2;
    static constexpr int32_t kFlagFixedZoom = 4;
    static constexpr int32_t kFlagFixedRotation = 8;

    ~CXEKAnnot() override { delete galleries; }
    int GetTypeCode() const override { return 31; }
    CXEKElement* GetElement() override;
    CXEKAnnotElement* EnsureElement();
    int32_t GetFlag() const { return flag; }
    // End hook: 1261 without a creator, 1260 without a modification date;
    // the gallery then takes the annotation as its parent.
    int FinishLoad();

    int32_t type = 0;
    CWideString creator;
    int32_t flag = 0;
    CWideString lastModDate;
    CWideString remark;
    CWideString associate;
    CWideString customInfomation;
    XEKGalleryRecord* galleries = nullptr;
};

// The companion of an annotation. Its writer comes with the interactive
// content: until then it answers 3, so a unit carrying an annotation is
// never saved without it.
class CXEKAnnotElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);
};

struct XEKPropertyPair {
    CWideString type;
    CWideString data;
};

// An application's data attached to a unit: its name and version and typed
// properties (types need not be unique; lookups reach the first).
class CXEKCustomObject final : public CXEKNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKCustomObject;
    static constexpr int kRemoveNoProperties = EngineResult::Location(kFile, 95);
    static constexpr int kRemoveNoMatch = EngineResult::Location(kFile, 108);

    int GetTypeCode() const override { return 0; }
    ~CXEKCustomObject() override { Release(); }

    void Init(const wchar_t* name, const wchar_t* version);
    void Release() { XEKDeleteOwnedList(property); }
    int GetPropertyCount() const { return property != nullptr ? static_cast<int>(property->size()) : 0; }
    // 1 when there is no property at the index.
    int GetProperty(int index, const wchar_t** type, const wchar_t** data) const;
    // 1 (and data null) when no property has the type.
    int FindProperty(const wchar_t* type, const wchar_t** data) const;
    // Sets the first property of the type, or appends one; 8 without memory.
    int SetProperty(const wchar_t* type, const wchar_t* data);
    // Removes every property of the type.
    int RemoveProperty(const wchar_t* type);
    // The "CustomObject" element's content comes with the interactive
    // content; until then 3.
    int Write(CXMLWriter* writer);

    CWideString appName;
    CWideString appVersion;
    std::vector<XEKPropertyPair*>* property = nullptr;
};
