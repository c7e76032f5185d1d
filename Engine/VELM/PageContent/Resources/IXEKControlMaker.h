// What a resource factory asks for when a form control is to be made. Form
// controls stand above the page content, so the document registers a maker
// in its context when it joins it (CXEKDocContext::controlMaker).
#pragma once

class CXEKFormControl;
class CXEKResourceFactoryElement;

class IXEKControlMaker {
public:
    // A new control of the kind (1 button, 2 image field, 3 check box, 4
    // radio group, 6 text field, 8 drop-down list, 9 list box), numbered and
    // added through the factory like every resource it makes; null for any
    // other kind or when it could not be added.
    virtual CXEKFormControl* MakeControl(CXEKResourceFactoryElement* factory, int controlKind) = 0;

protected:
    ~IXEKControlMaker() = default;
};
