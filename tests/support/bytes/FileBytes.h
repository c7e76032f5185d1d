// Bytes written into a file of a test's scratch folder.
#pragma once

#include <string>
#include <vector>

// Writes the bytes to a file; fails the current test when it cannot.
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
