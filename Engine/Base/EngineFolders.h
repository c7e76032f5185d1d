// The one resource root and the one temporary folder of all the engines.
// Every engine's start joins them and its stop leaves them: the first join
// (none held) takes its folders, later joins only count, and the last leave
// lets them go. The engines read the folders from here while they are
// started; in between, the resource root does not change, so readers need no
// lock. The engine set (Engine/Set) joins first with the folders the front
// end found, so that every engine started under it reads the same ones.
#pragma once

#include <string>

// Counts one join. On the first join the resource folder is taken as given
// with a '/' added when missing, or, when it is null or empty, the process's
// current directory; the temporary folder the same way, none when it is null
// or empty. A later join that brings a temporary folder while none is held
// supplies it; it never replaces one. True when a resource root is held after
// the join (false only when the current directory cannot serve); the join is
// counted either way and needs its leave.
bool EngineFoldersJoin(const wchar_t* resourceFolder, const wchar_t* temporaryFolder);
// Undoes one join; the last lets both folders go. A leave without a join does
// nothing.
void EngineFoldersLeave();
// How many joins are not left yet.
int EngineFoldersJoins();

// The resource root, ending with '/': wide, and in the locale's code page.
// Null while no engine holds one (or when it has no such form).
const wchar_t* EngineResourceRoot();
const char* EngineResourceRootNarrow();
// The temporary folder, ending with '/'; null while none is held.
const wchar_t* EngineTemporaryFolder();
// The resource root followed directly by the relative path ("Resource/...");
// empty while no root is held.
std::wstring EngineResourcePath(const wchar_t* relative);
