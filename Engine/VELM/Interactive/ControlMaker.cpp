// Form controls made by kind for a resource factory.
#include "Engine/VELM/Interactive/ControlMaker.h"

#include <new>

#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Resources/ResourceFactory.h"

namespace {

// Maps a numeric control kind to a new, default-constructed control and passes it to the
// requesting factory's Adopt, whose answer is what the caller receives. The maker holds no data,
// so a single static instance is handed out by the accessor below.
class CXEKFormControlMaker final : public IXEKControlMaker {
public:
    CXEKFormControl* MakeControl(CXEKResourceFactoryElement* factory, int controlKind) override
    {
        CXEKFormControl* made = nullptr;
        switch (controlKind) {
        case CXEKFormControl::kButton:
            made = new (std::nothrow) CXEKButton();
            break;
        case CXEKFormControl::kImageField:
            made = new (std::nothrow) CXEKImageField();
            break;
        case CXEKFormControl::kCheckBox:
            made = new (std::nothrow) CXEKCheckBox();
            break;
        case CXEKFormControl::kRadioGroup:
            made = new (std::nothrow) CXEKRadioGroup();
            break;
        case CXEKFormControl::kTextField:
            made = new (std::nothrow) CXEKTextField();
            break;
        case CXEKFormControl::kDropdownList:
            made = new (std::nothrow) CXEKDropdownList();
            break;
        case CXEKFormControl::kListBox:
            made = new (std::nothrow) CXEKListBox();
            break;
        // kRadio and kRichTextField end here along with unknown numbers: they answer null and the
        // factory is not touched.
        default:
            return nullptr;
        }
        // made is null when the nothrow allocation failed, and Adopt is then called with null. The
        // downcast is unchecked, so it holds only while Adopt answers a form control or null.
        return static_cast<CXEKFormControl*>(factory->Adopt(made, nullptr));
    }
};

} // namespace

IXEKControlMaker* XEKFormControlMaker()
{
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static CXEKFormControlMaker maker;
    return &maker;
}
