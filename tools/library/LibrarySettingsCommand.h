// `orvia library settings`, run by orvia_library_kit: the reading settings
// of the container's "setting.plist", after the launch's upgrade as the
// application runs it.
//   settings [show]         "File:" (container-relative), "Version:", then a
//                           line per stored field: ELEMENT.KEY, a TAB, the
//                           value (font paths as stored, a set password as
//                           ***)
//   settings set NAME VALUE one field by that name, saved; its line
//   settings reset          the defaults of the device, saved
//   settings theme N        theme N's class, colours, picture and background
//                           type, and what the reading screen shows for N
// --device PROFILE (phone, phone-tall, tablet, tablet-retina) picks the
// device whose defaults apply. Exit 1 when the file cannot be written, 2 for
// an unknown name or a value its field cannot take.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool IsLibrarySettingsVerb(const std::vector<std::string>& args);
int RunLibrarySettings(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
