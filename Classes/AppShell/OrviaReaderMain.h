// The process entry's work: standard error filtered, the application given
// the delegate "OrviaReaderAppDelegate" and launched (with the file URL the
// platform hands in, if any). The program's main drives the main loop
// afterwards; headless that is the caller's clock and script.
#pragma once

#include <memory>
#include <string>

class OrviaReaderAppDelegate;

// The delegate installed; null when it could not be made.
std::shared_ptr<OrviaReaderAppDelegate> OrviaReaderMain(int argc, char** argv, const std::string& launchURL = {});
