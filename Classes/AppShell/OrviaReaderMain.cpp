/*
 * Puts the stderr filter in place before the delegate exists, so that launch messages already pass
 * through it, then launches and shares the delegate with the caller.
 */
#include "Classes/AppShell/OrviaReaderMain.h"

#include "Classes/AppShell/OrviaReaderAppDelegate.h"
#include "Classes/AppShell/StderrFilter.h"
#include "Platform/Views/Application.h"

std::shared_ptr<OrviaReaderAppDelegate> OrviaReaderMain(int, char**, const std::string& launchURL)
{
    InstallStderrFilter();
    auto delegate = std::make_shared<OrviaReaderAppDelegate>();
    pf::CApplication& app = pf::CApplication::Shared();
    app.SetDelegate(delegate);
    app.Launch(launchURL);
    return delegate;
}
