// The EPUB engine as the floors above it see it: the start and stop, the
// book and chapter interfaces the reading kit pages through, the outline,
// the package read without layout (metadata, NCX, cover, chapter text), the
// layout records and the result codes. No implementation class is defined
// through it; the reading kit and the front end include this header alone.
#pragma once

#include "Engine/EPUB/Book/IEPKBook.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/IEPKOutlineElem.h"
#include "Engine/EPUB/IEPKPackage.h"
#include "Engine/EPUB/Layout/LayoutRecords.h"
#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/WhiteSpace.h"
