// The reading kit's entry: the application starts the kit once at launch
// (initialize) and ends it when its root screen goes (destroy). Starting the
// kit takes one start of the engine set (the layout, VELM, PDF and EPUB
// engines) and hands the engines the default fonts; the system's fonts
// follow when a book first looks a font up.
#pragma once

#include <string>

class OrviaKit {
public:
    OrviaKit() = delete;

    // "OrviaKit v1.0.0".
    static std::u16string version();
    // Makes the shared settings and starts the engines on the kit bundle's
    // folder and the container's temporary folder; true when books can be
    // opened.
    static bool initialize();
    // Takes the kit's start of the engines, all or none, once: true at once
    // while it is held. A missing default font file is logged ("ansiFont is
    // not exist", "gbFont is not exist") and start-up goes on. When an
    // engine does not start, the ones before it are stopped again and the
    // answer is false, so that a later call tries anew.
    static bool initializeXEK(const std::u16string& resourceFolder, const std::u16string& workingFolder);
    // Registers the platform's interface font families with the VELM
    // engine, each under the name its name table gives (its display name),
    // or its PostScript name for a symbol face or one without Chinese or
    // English names.
    static void registerUIFonts();
    // Gives the kit's start of the engines back. An engine with a book of
    // the kit still open keeps its set-up until the book is destroyed: the
    // book reads on, and the engine stops when it goes.
    static void destroyXEK();
    // Drops the shared settings, then destroyXEK: the application's last call.
    // A later initialize starts the kit afresh.
    static void destroy();

    // Whether the kit holds its start of the engines.
    static bool isStarted();
};
