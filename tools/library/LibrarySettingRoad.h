// A setting changed by name ("TXT.LineSpacing", as `orvia library settings`
// lists them) the way the reader changes it: through the settings root's
// callback of that field, which stores it, saves the file and, when the
// root was opened over a book, forwards it to the reading screen. Fields
// without a callback (the line styles, the account, the custom colours)
// are stored and saved directly.
#pragma once

#include "Classes/Settings/SettingViewController.h"

#include <string>
#include <string_view>

// False with why for an unknown name or a value its field cannot take;
// nothing is stored then.
bool ApplySettingThroughRoot(SettingViewController& root, std::string_view name, std::string_view value,
                             std::string& why);
