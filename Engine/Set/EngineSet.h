// The one start and stop of every engine, for the floors above the engine
// (the reading kit, the front end, the tests): the layout engine, then the
// VELM engine (which the TXT renderer and the EPUB engine's pages stand on),
// the PDF engine and the EPUB engine, in this order, all on one resource root
// and one temporary folder. The engines' own start functions stay callable
// and keep their counts; the set holds one start of each while it is
// started.
#pragma once

// Result codes of the set's own (the engines' codes pass through as they
// are).
constexpr int kEngineSetNotStarted = 10;
constexpr int kEngineSetLayoutFailed = 1;

// Counted: the first start joins the engines' folders (the resource folder,
// null or empty for the current directory, and the temporary folder, null or
// empty for none; Engine/Base/EngineFolders.h) and starts each engine; a
// later start only counts and answers 0. When an engine does not start, the
// ones started before it are stopped again, nothing stays counted and its
// code is answered: kEngineSetLayoutFailed, XEKInitialize's, DPKInit's or
// InitEPKEngine's. Starts and stops may come from several threads.
int EngineSetStart(const wchar_t* resourceFolder, const wchar_t* temporaryFolder);
// Undoes one start: 0, or kEngineSetNotStarted without one. The last stop
// stops the engines in the reverse order. An engine with documents still
// open (VELM package files and text renderers, PDF documents, EPUB packages)
// keeps its set-up until the last of them is destroyed; a start in between
// takes it over.
int EngineSetStop();
bool EngineSetIsStarted();
// The starts the set holds: one for each start not yet stopped, whoever
// made it (the application's kit, the front end, a test).
int EngineSetStartCount();
