// The base of every graphic unit and form control: its unit ID, name,
// visibility and opacity, and the actions, annotation and custom objects it
// carries.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKActions;
class CXEKAnnot;
class CXEKCustomObject;

class CXEKGraphicUnit : public CXEKIdObject {
public:
    ~CXEKGraphicUnit() override;

    CWideString* name = nullptr;
    bool invisible = false;
    float alpha = 1.0f;
    CXEKActions* actions = nullptr;
    CXEKAnnot* annot = nullptr;
    std::vector<CXEKCustomObject*>* customObject = nullptr;
};
