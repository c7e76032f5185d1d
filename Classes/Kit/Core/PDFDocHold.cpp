#include "Classes/Kit/Core/PDFDocHold.h"

std::recursive_mutex& CMKPDFDocHold::Mutex()
{
    static std::recursive_mutex serial;
    return serial;
}
