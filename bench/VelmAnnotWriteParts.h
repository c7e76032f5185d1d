// The annotation and custom-object half of the VELM interactive-content
// write benchmark: the model objects, their writing through the companions
// into an open engine writer, and the same elements and attribute texts
// through libxml2's text writer.
#pragma once

#include <libxml/xmlwriter.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Interactive/Annot.h"

class CXMLWriter;

// The texts of one annotation and one custom object as the reference writes
// them (UTF-8, numbers formatted while writing as ours formats them).
struct VelmAnnotWriteTexts {
    const char* type = nullptr;
    std::string creator;
    int32_t flag = 0;
    std::string date;
    std::string remark;
    std::string associate;
    std::string info;
    int32_t signature = 0;
    std::string attachment;
    std::string appName;
    std::string appVersion;
    std::string propertyType[5];
    std::string propertyData[5];
};

struct VelmAnnotWriteInput {
    std::vector<std::unique_ptr<CXEKAnnot>> annots;
    std::vector<std::unique_ptr<CXEKCustomObject>> objects;
    std::vector<VelmAnnotWriteTexts> texts;
};

// 10,000 annotations of every kind with texts and galleries, and 10,000
// custom objects of five properties.
std::unique_ptr<VelmAnnotWriteInput> MakeVelmAnnotWriteInput();

// Every "Annot" and "CustomObject" element through the companions' writers
// (profile 16, version 1.2) inside the writer's open element: 0 or the
// first failing code.
int VelmAnnotWriteOurs(CXMLWriter* writer, const VelmAnnotWriteInput& input);
// The same elements and attribute texts through the text writer: 0, or -1
// when a call failed.
int VelmAnnotWriteRef(xmlTextWriterPtr writer, const VelmAnnotWriteInput& input);
