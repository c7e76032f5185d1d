#include "Engine/PDF/Annot/MarkupAnnot.h"

#include <cstring>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

void* CDPKMarkupBase::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceMarkup)
        return static_cast<IDPKMarkupAnnotation*>(this);
    return CDPKAnnotation::QueryInterface(id);
}

void CDPKMarkupBase::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    ReadMarkup();
}

void CDPKMarkupBase::ReadMarkup()
{
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    m_title = DPKReadTextEntry(*dict, DPKNames::T);
    CDPKValue value;
    dict->Get(value, DPKNames::CA);
    if (value.IsNumber())
        m_opacity = value.GetNumber();
    m_creationDate = DPKReadTextEntry(*dict, DPKNames::CreationDate);
    dict->Get(value, DPKNames::RT);
    if (value.IsName()) {
        if (std::strcmp(value.GetName(), "R") == 0)
            m_replyType = kDPKReplyTypeReply;
        else if (std::strcmp(value.GetName(), "Group") == 0)
            m_replyType = kDPKReplyTypeGroup;
    }
    dict->Get(value, DPKNames::IT);
    if (auto intent = DPKNameToWide(value); intent != nullptr)
        m_intent = std::move(intent);
}

void* CDPKPopupAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfacePopup)
        return static_cast<IDPKPopupAnnotation*>(this);
    return CDPKAnnotation::QueryInterface(id);
}

void CDPKPopupAnnot::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    CDPKValue open;
    if (dict != nullptr)
        dict->Get(open, DPKNames::Open);
    if (open.IsBool())
        m_open = open.GetBool();
}
