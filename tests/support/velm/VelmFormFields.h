// A stand-in for the forms of a document as form controls reach them: field
// values by qualified name, and answers set per test.
#pragma once

#include <map>
#include <string>

#include "Engine/VELM/Interactive/IXEKFormFields.h"

class VelmFormFields final : public IXEKFormFields {
public:
    int GetFieldText(const wchar_t* qualifiedName, const wchar_t** text) override
    {
        ++lookups;
        if (lookupResult != 0)
            return lookupResult;
        const auto found = values.find(qualifiedName);
        if (found == values.end())
            return missingResult;
        *text = found->second.c_str();
        return 0;
    }
    int SetFieldValue(const wchar_t* qualifiedName, const wchar_t* text) override
    {
        if (setResult != 0)
            return setResult;
        values[qualifiedName] = text != nullptr ? text : L"";
        return 0;
    }

    std::map<std::wstring, std::wstring> values;
    // Answers that replace the lookup's and the setter's when nonzero.
    int lookupResult = 0;
    int setResult = 0;
    int missingResult = 5;
    int lookups = 0;
};
