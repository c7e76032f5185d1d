// The bodies of the value classes in PDF syntax. Documents are not saved yet:
// until the save path lands, no value class writes anything and each reports
// 0 bytes, which a caller summing offsets sees as an empty body.
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"

int CDPKInteger::Write(IDPKCBFileOP*) { return 0; }
int CDPKReal::Write(IDPKCBFileOP*) { return 0; }
int CDPKBool::Write(IDPKCBFileOP*) { return 0; }
int CDPKNameObject::Write(IDPKCBFileOP*) { return 0; }
int CDPKRef::Write(IDPKCBFileOP*) { return 0; }
int CDPKString::Write(IDPKCBFileOP*) { return 0; }
int CDPKArray::Write(IDPKCBFileOP*) { return 0; }
int CDPKDict::Write(IDPKCBFileOP*) { return 0; }
