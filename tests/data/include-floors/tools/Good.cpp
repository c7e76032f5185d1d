#include "Engine/PDF/PDFEngine.h"
#include "Engine/Base/EngineResult.h"
#include "Classes/Kit/Thing.h"
