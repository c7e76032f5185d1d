// A whole PDF file around object bodies numbered from 1 (object 1 the
// catalog), with its classic cross-reference table, for the targets that
// drive the engine over a fixed document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::string PdfObjectsFile(const std::vector<std::string>& objects)
{
    std::string file = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        file += entry;
    }
    file += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}
