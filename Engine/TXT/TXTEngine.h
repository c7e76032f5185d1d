// The TXT engine as the floors above it see it: a plain-text book read and
// decoded (CTxtFile), laid out page by page and drawn into the caller's
// pixel buffer (CTxtRender), and searched (FindTxtHits). Code above the
// engine includes this header and no other of Engine/TXT.
#pragma once

#include "Engine/TXT/TxtFile.h"
#include "Engine/TXT/TxtRender.h"
#include "Engine/TXT/TxtSearch.h"
