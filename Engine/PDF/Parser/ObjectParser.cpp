#include "Engine/PDF/Parser/ObjectParser.h"

#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfValue.h"

void CDPKObjectParser::MakeValue(CDPKValue& out, const CDPKValue& value, int number, int generation) {
    if (CDPKObject* object = value.GetObject()) {
        object->SetIdentity(1, number, generation);
        out = value;
        return;
    }
    // The inline kinds are read before out is written: out may be value.
    switch (value.GetTag()) {
    case kDPKTagInteger:
        CDPKInteger::Create(out, number, generation, value.GetInteger());
        break;
    case kDPKTagReal:
        CDPKReal::Create(out, number, generation, value.GetReal());
        break;
    case kDPKTagBool:
        CDPKBool::Create(out, number, generation, value.GetBool());
        break;
    case kDPKTagName:
        CDPKNameObject::Create(out, number, generation, value.GetName());
        break;
    case kDPKTagRef: {
        int targetNumber = 0;
        int targetGeneration = 0;
        value.GetRef(targetNumber, targetGeneration);
        CDPKRef::CreateIndirect(out, number, generation, targetNumber, targetGeneration);
        break;
    }
    default:
        out = value;
        break;
    }
}
