// What keeps the layout engine's set-up (its resource root and language data)
// alive: its counted starts and the documents that lay text out with it. A
// header of its own, so that those documents (the VELM package file and text
// renderer) need not include the engine's entry points.
#pragma once

class CEngineUse;

// The engine's start lock and its count of open documents: the last stop
// leaves the set-up to the last of them to close.
CEngineUse& LayoutEngineUse();
