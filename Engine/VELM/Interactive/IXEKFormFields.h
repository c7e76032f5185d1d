// The field values of a document's forms as the controls reach them: a
// control names its field by its Binding, the form's name, a colon and the
// field's path in that form's data.
#pragma once

class IXEKFormFields {
public:
    virtual ~IXEKFormFields() = default;
    // The field's text, owned by the forms and valid until their next
    // lookup: 0, or a status code with text untouched.
    virtual int GetFieldText(const wchar_t* qualifiedName, const wchar_t** text) = 0;
    // 0; 1 when the field cannot be set; 8 when the forms cannot be edited;
    // another status code for other failures.
    virtual int SetFieldValue(const wchar_t* qualifiedName, const wchar_t* text) = 0;
};
