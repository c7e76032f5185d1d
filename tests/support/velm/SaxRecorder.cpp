/*
 * Turns each binding event into a piece of one growing string, so a test can compare a whole parse
 * at once; certain element and attribute names make it fail on purpose.
 */
#include "support/velm/SaxRecorder.h"

#include <cwchar>
#include <new>
#include <stdexcept>

int CSaxRecorder::OnStartDocument()
{
    events += L"[doc ";
    return 0;
}

std::wstring CSaxRecorder::ValueText(const CXEKBindValue& value)
{
    wchar_t number[64];
    switch (value.kind) {
    case kXEKValueText:
        return value.text;
    case kXEKValueBool:
        return L"bool:" + std::to_wstring(int(value.boolean));
    case kXEKValueInteger:
        return L"int:" + std::to_wstring(value.integer);
    case kXEKValueDouble:
        std::swprintf(number, 64, L"double:%g", value.number);
        return number;
    default:
        return L"object";
    }
}

int CSaxRecorder::OnAttribute(const wchar_t* name, const CXEKBindValue& value)
{
    events += L"@" + std::wstring(name) + L"=" + ValueText(value) + L" ";
    // The event is already recorded when the error is answered, so "@bad=" still shows in the
    // string.
    return name == std::wstring(L"bad") ? 1 : 0;
}

int CSaxRecorder::OnStartElement(const wchar_t* name)
{
    const std::wstring n = name;
    // Both throws come before anything is appended, so such an element leaves no trace.
    if (n == L"Throw")
        throw std::runtime_error("handler failed");
    if (n == L"NoMemory")
        throw std::bad_alloc();
    events += L"<" + n + L" ";
    // Unlike the throwing names, a refused "Skip" has been written as "<Skip".
    return n == L"Skip" ? 12345 : 0;
}

int CSaxRecorder::OnCharacters(const CXEKBindValue& value)
{
    ++textEvents;
    events += L"'" + ValueText(value) + L"' ";
    return 0;
}

int CSaxRecorder::OnEndElement(const wchar_t* name)
{
    events += L"/" + std::wstring(name) + L" ";
    return 0;
}

int CSaxRecorder::OnEndDocument()
{
    events += L"doc]";
    return 0;
}
