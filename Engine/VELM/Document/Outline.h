// The outline of a document: entries with a title, their actions and
// further entries to any depth.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKActions;

// A colour as the colour group gives it: a value and an index.
struct XEKColorEntry {
    XEKColorEntry() = default;
    ~XEKColorEntry() { delete value; }
    XEKColorEntry(const XEKColorEntry&) = delete;
    XEKColorEntry& operator=(const XEKColorEntry&) = delete;

    CColorValue* value = nullptr;
    int32_t index = -1;
};

class CXEKOutlineElem final : public CXEKNode {
public:
    ~CXEKOutlineElem() override;
    int GetTypeCode() const override { return 22; }
    // End hook: 1250 without a title; the stored text colour and style
    // become the entry's own values.
    int FinishLoad();

    CWideString title;
    bool expanded = false;
    XEKColorEntry* textColor = nullptr;
    CWideString* textStyle = nullptr;
    CXEKActions* actions = nullptr;
    std::vector<CXEKOutlineElem*>* outlineElem = nullptr;

    // What FinishLoad keeps of the text colour and style.
    bool hasColor = false;
    CColorValue color;
    CWideString style;
};

class CXEKOutline final : public CXEKNode {
public:
    ~CXEKOutline() override;
    int GetTypeCode() const override { return 22; }

    std::vector<CXEKOutlineElem*>* outlineElem = nullptr;
};
