// The application's container: one folder holding Documents (with Inbox),
// Library (with Caches) and tmp. Its place: the --home option (kept for the
// whole process once a front end names it), else the ORVIA_HOME environment
// variable, else $XDG_DATA_HOME/orvia (by default ~/.local/share/orvia).
#pragma once

#include <string>

namespace pf {

class CAppContainer {
public:
    // Finds the place (homeOption empty when --home was not given) and makes
    // the folders that are missing; tmp is private to the user (0700).
    // 0 or kIOError (error text in *error when given).
    int Open(const std::string& homeOption = {}, std::string* error = nullptr);

    // The place the options and environment choose, without touching it:
    // the option, else the container the process named, else the
    // environment's.
    static std::string ResolveHome(const std::string& homeOption);

    // The container the running application was given (a front end's
    // --home): every part of the process that finds its folders without an
    // option of its own (the library, the kit's settings, temporary folder
    // and annotation store) finds them there. Empty goes back to the
    // environment's.
    static void SetProcessHome(const std::string& home);
    static std::string ProcessHome();

    const std::string& Home() const { return m_home; }
    std::string Documents() const { return m_home + "/Documents"; }
    std::string Inbox() const { return m_home + "/Documents/Inbox"; }
    std::string Library() const { return m_home + "/Library"; }
    std::string Caches() const { return m_home + "/Library/Caches"; }
    std::string Temporary() const { return m_home + "/tmp"; }

private:
    std::string m_home;
};

} // namespace pf
