// The content of a TextCode element as its text object keeps it: runs of
// text and kerning adjustments, in one list in document order.
#pragma once

#include <cstdint>

#include "Engine/Base/WideString.h"

class CXEKTextCodeItem {
public:
    virtual ~CXEKTextCodeItem() = default;
    virtual int GetKind() const = 0;
};

class CXEKStringValue final : public CXEKTextCodeItem {
public:
    int GetKind() const override { return 0; }
    CWideString text;
};

class CXEKTextCodeKerning final : public CXEKTextCodeItem {
public:
    int GetKind() const override { return 1; }
    int32_t value = 0;
};
