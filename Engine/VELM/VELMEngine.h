// The VELM engine as the floors above it see it: the process-wide start
// and stop with the font registration, the package file and its documents,
// their metadata, pages, outline and actions, the structure (reflow)
// document with its style table and paginator, the document updater, the
// plain-text renderer of TXT books and the XML DOM facade the reading kit
// keeps its reading data with. Code above the engine includes this header
// and no other of Engine/VELM; it holds interfaces, records and entry
// functions, no engine object.
#pragma once

#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Document/IXEKDocInfo.h"
#include "Engine/VELM/Document/IXEKDocUpdater.h"
#include "Engine/VELM/Document/IXEKOutline.h"
#include "Engine/VELM/Document/IXEKPage.h"
#include "Engine/VELM/Document/IXEKPageDistiller.h"
#include "Engine/VELM/Document/IXEKTextRenderer.h"
#include "Engine/VELM/Document/IXEKVELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/XEKInterface.h"
#include "Engine/VELM/Interactive/IXEKAction.h"
#include "Engine/VELM/PageContent/Units/IXEKImage.h"
#include "Engine/VELM/PageContent/Units/IXEKMedia.h"
#include "Engine/VELM/Security/SegmentInfo.h"
#include "Engine/VELM/Structure/IXEKReflowPaginator.h"
#include "Engine/VELM/Structure/IXEKStructureDoc.h"
#include "Engine/VELM/Structure/IXEKStyleTable.h"
#include "Engine/VELM/Structure/IXEKPieceStyle.h"
#include "Engine/VELM/Structure/StoryOutline.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "Engine/VELM/XML/XMLDOMNode.h"

