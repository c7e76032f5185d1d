/*
 * Turns an explicit destination value into the plain fields of CDPKDestination. Parse finds the
 * array, takes the page from element 0 and the fit name from element 1, and lets the fit decide
 * which coordinates are read after them. Each failing path ends in one lambda that clears valid
 * and the has flags, so a caller checks the result or valid before it uses the other fields.
 */
#include "Engine/PDF/Action/Destination.h"

#include <cstring>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

struct FitName {
    const char* name;
    int fit;
};
constexpr FitName kFits[] = {
    {"XYZ", kDPKFitXYZ}, {"Fit", kDPKFitFit}, {"FitH", kDPKFitH},   {"FitV", kDPKFitV},
    {"FitR", kDPKFitR},  {"FitB", kDPKFitB},  {"FitBH", kDPKFitBH}, {"FitBV", kDPKFitBV},
};

// An optional coordinate: a number sets it and its flag; null or a missing
// element leaves both; anything else fails.
bool ReadOptional(const CDPKArray& array, int index, double& value, uint8_t& has)
{
    if (index >= array.GetCount())
        return true;
    CDPKValue element;
    array.GetAt(element, index);
    if (element.IsNumber()) {
        value = element.GetNumber();
        has = 1;
        return true;
    }
    return element.IsNull();
}

// A coordinate FitR needs: a number, nothing else.
bool ReadRequired(const CDPKArray& array, int index, double& value, uint8_t& has)
{
    CDPKValue element;
    array.GetAt(element, index);
    if (!element.IsNumber())
        return false;
    value = element.GetNumber();
    has = 1;
    return true;
}

} // namespace

bool CDPKDestination::Parse(const CDPKValue& value)
{
    // Only the flags are cleared here. Page, fit and coordinates may keep what was read before the
    // failure, so they mean nothing while valid is 0.
    const auto fail = [this] {
        hasLeft = hasTop = hasRight = hasBottom = 0;
        valid = 0;
        return false;
    };
    CDPKValue arrayValue = value;
    if (const CDPKDict* dict = value.GetDict(); dict != nullptr)
        dict->Get(arrayValue, DPKNames::D);
    const CDPKArray* array = arrayValue.GetArray();
    if (array == nullptr)
        return fail();

    CDPKValue target;
    array->GetAt(target, 0);
    if (target.IsInteger()) {
        pageIsReference = 0;
        page = target.GetInteger();
        generation = 0;
    } else if (target.IsDict()) {
        pageIsReference = 1;
        const CDPKObject* object = target.GetObject();
        const bool indirect = object != nullptr && object->IsIndirect();
        page = indirect ? object->GetObjNum() : -1;
        generation = indirect ? object->GetGenNum() : 0;
    } else {
        return fail();
    }

    CDPKValue fitValue;
    array->GetAt(fitValue, 1);
    if (!fitValue.IsName())
        return fail();
    const char* name = fitValue.GetName();
    // -1 matches no case of the switch, so an unknown name ends in default and fails. The
    // comparison is case-sensitive.
    int found = -1;
    for (const FitName& entry : kFits) {
        if (std::strcmp(name, entry.name) == 0)
            found = entry.fit;
    }
    fit = found;
    switch (found) {
    case kDPKFitXYZ: {
        // [3 /XYZ 72 null 1.5] stores 72 in left and sets hasLeft, leaves top and hasTop
        // untouched, and stores 1.5 in zoom.
        if (!ReadOptional(*array, 2, left, hasLeft) || !ReadOptional(*array, 3, top, hasTop))
            return fail();
        uint8_t hasZoom = 0;
        // The class has no flag for zoom, so it is zeroed first and a null or missing element
        // reads as 0.
        zoom = 0;
        if (!ReadOptional(*array, 4, zoom, hasZoom))
            return fail();
        break;
    }
    case kDPKFitFit:
    case kDPKFitB:
        break;
    case kDPKFitH:
    case kDPKFitBH:
        if (!ReadOptional(*array, 2, top, hasTop))
            return fail();
        break;
    case kDPKFitV:
    case kDPKFitBV:
        if (!ReadOptional(*array, 2, left, hasLeft))
            return fail();
        break;
    case kDPKFitR:
        // FitR lists left, bottom, right, top: [0 /FitR 10 20 110 70] gives bottom 20 and top 70.
        if (!ReadRequired(*array, 2, left, hasLeft) || !ReadRequired(*array, 3, bottom, hasBottom) ||
            !ReadRequired(*array, 4, right, hasRight) || !ReadRequired(*array, 5, top, hasTop))
            return fail();
        break;
    default:
        return fail();
    }
    valid = 1;
    return true;
}
