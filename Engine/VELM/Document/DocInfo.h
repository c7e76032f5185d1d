// The metadata of a document as its DocInfo element gives them: identifier,
// titles and dates, creator and modifier records, custom name-value pairs
// and the paths of the cover and metadata parts.
#pragma once

#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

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

class CXEKDocInfo final : public CXEKNode {
public:
    ~CXEKDocInfo() override;
    int GetTypeCode() const override { return 13; }
    // End hook: the cover and metadata paths become absolute. Always 0.
    int FinishLoad();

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
};
