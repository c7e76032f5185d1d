/*
 * Saves bytes through SaveFileBytes and reports a false result as a non-fatal test failure.
 */
#include "support/bytes/FileBytes.h"

#include <gtest/gtest.h>

#include "tools/gen/books/ZipWriter.h"

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    if (!SaveFileBytes(path, bytes))
        ADD_FAILURE() << "cannot write " << path;
}
