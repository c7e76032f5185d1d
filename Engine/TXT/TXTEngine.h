// The TXT engine as the floors above it see it: the front end's test of what
// is text at all (TxtControlShare) and the search of a plain text
// (FindTxtHits). The reading kit lays its TXT pages out and draws them
// through the VELM text renderer (Engine/VELM/VELMEngine.h) and the layout
// engine's simple block processor it hands out (the layout engine's own
// faces). Code above the engine includes this header and no other of
// Engine/TXT.
#pragma once

#include "Engine/TXT/TxtFile.h"
#include "Engine/TXT/TxtSearch.h"
