// The annotation a graphic unit or form control may carry, and the custom
// objects (an application's named properties) attached to units.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/Node.h"

// The gallery of a stamp (the signature's unit ID) or an attachment (the
// attached part).
struct XEKGalleryRecord {
    CXEKPartRef attachment;
    int32_t signature = 0;
};

class CXEKAnnot final : public CXEKNode {
public:
    ~CXEKAnnot() override { delete galleries; }
    int GetTypeCode() const override { return 31; }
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

struct XEKPropertyPair {
    CWideString type;
    CWideString data;
};

class CXEKCustomObject final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    ~CXEKCustomObject() override { XEKDeleteOwnedList(property); }

    CWideString appName;
    CWideString appVersion;
    std::vector<XEKPropertyPair*>* property = nullptr;
};
