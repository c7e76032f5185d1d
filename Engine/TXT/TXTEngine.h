// The TXT engine as the floors above it see it: a plain-text book read and
// decoded (CTxtFile), laid out page by page and drawn into the caller's
// pixel buffer (CTxtRender), and searched (FindTxtHits); and the block
// processor of the VELM text renderer with its records, through which the
// reading kit lays its TXT pages out. Code above the engine includes this
// header and no other of Engine/TXT.
#pragma once

#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Layout/Simple/ISimpleBlockLayoutEnumerator.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"

#include "Engine/TXT/TxtFile.h"
#include "Engine/TXT/TxtRender.h"
#include "Engine/TXT/TxtSearch.h"
