// A writer of the generators: two of its listed headers, one it no longer
// includes, and one header inside the engine that is not listed.
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"
