// A look at a database file before a connection that writes opens it. The
// read-write open switches the journal mode in the file's header, so a
// damaged file would be written to before anything found the damage; this
// reads the file through a read-only connection and leaves it as it is.
#pragma once

#include <string>

// kOk when the file reads whole, is not there yet or is empty, or another
// process holds it (the read-write open waits for that). Else the store's
// code (kDamaged for a file that is no database, has malformed pages or is
// shorter than its header counts; the code of the read-only open that
// failed) and SQLite's words for it in *message.
int StoreQuickCheck(const std::string& path, std::string* message);
