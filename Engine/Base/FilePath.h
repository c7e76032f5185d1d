// Path text operations. Both '/' and '\\' separate folders; the paths these
// functions produce use '/'. They also serve for names of parts inside
// packages, which use '/' like file paths.
#pragma once

#include "Engine/Base/WideString.h"

// Joins relative onto folder and normalises the result ("." dropped, ".."
// removing the segment before it) into an absolute path, stored in relative.
// A relative path starting with a separator is already absolute and the
// folder is not used. An empty relative path, or one whose last segment is
// "." or "..", names a folder: the result ends with '/'. False when ".."
// climbed above the root (the result is still built, without that step).
bool CombinePath(CWideString& relative, const CWideString& folder);

// The text after the last '.' of the path (folders included); out is left
// unchanged when there is no '.'.
void GetFileExtension(const CWideString& path, CWideString& out);

// The path up to and including its last '/' or '\\'; "/" when it has neither;
// out is left unchanged for an empty path.
void GetParentFolder(const CWideString& path, CWideString& out);

// The path's file name placed in folder, with a '/' between them unless the
// folder ends with one; the path unchanged when the folder is empty.
void ReplaceParentFolder(CWideString& out, const CWideString& path, const CWideString& folder);
