// The TXT engine as the floors above it see it: the block processor of the
// VELM text renderer with its records and the font engine it measures with,
// through which the reading kit lays its TXT pages out and picks each
// character's face when it draws them; the front end's test of what is text
// at all (TxtControlShare); and the search of a plain text (FindTxtHits).
// Code above the engine includes this header and no other of Engine/TXT.
#pragma once

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Layout/Simple/ISimpleBlockLayoutEnumerator.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"

#include "Engine/TXT/TxtFile.h"
#include "Engine/TXT/TxtSearch.h"
