// A binding-event receiver for the part parser tests: writes every event as
// a short word of one line ("[doc <a @x=1 'text' /a doc]"; typed values as
// "int:5", "double:0.25", "bool:1"). An element named "Skip" is refused, one
// named "Throw" throws std::runtime_error, one named "NoMemory" throws
// std::bad_alloc; an attribute named "bad" answers 1.
#pragma once

#include <string>

#include "Engine/VELM/Binding/SaxHandler.h"

class CSaxRecorder : public CXEKSaxEvents {
public:
    int OnStartDocument() override;
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override;
    int OnStartElement(const wchar_t* name) override;
    int OnCharacters(const CXEKBindValue& value) override;
    int OnEndElement(const wchar_t* name) override;
    int OnEndDocument() override;

    static std::wstring ValueText(const CXEKBindValue& value);

    std::wstring events;
    int textEvents = 0;
};
