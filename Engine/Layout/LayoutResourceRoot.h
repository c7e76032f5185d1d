// The layout engine's resource root, for the readers of its resource files
// (hyphenation patterns, language data). A header of its own, so that those
// readers need not include the engine's entry points and, through them, the
// processors that use the readers.
#pragma once

// The resource root, ending with '/'; null while the engine is stopped.
const wchar_t* GetLayoutResourceRoot();
