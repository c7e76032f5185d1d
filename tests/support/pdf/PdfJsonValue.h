// PDF values made from qpdf's JSON form of objects (version 2): numbers,
// booleans, null, "/Name", "b:hex" and "u:text" strings, "n g R" references,
// arrays and dictionaries. Tests use it to hand the engine what qpdf read
// from a file. Header-only: the PDF test executables link the PDF library
// themselves.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"
#include "support/common/HexBytes.h"
#include "support/pdf/PdfDocumentDouble.h"

inline void PdfValueFromQpdfJson(CDPKValue& out, const nlohmann::json& j, CPdfDocumentDouble& doc)
{
    out.SetNull();
    if (j.is_boolean()) {
        out.SetBool(j.get<bool>());
    } else if (j.is_number_integer()) {
        out.SetInteger(j.get<int>());
    } else if (j.is_number()) {
        out.SetReal(j.get<double>());
    } else if (j.is_string()) {
        const std::string s = j.get<std::string>();
        int number = 0, generation = 0;
        char tail = 0;
        if (!s.empty() && s[0] == '/') {
            out.SetName(doc.Name(s.c_str() + 1));
        } else if (s.rfind("b:", 0) == 0) {
            const std::vector<unsigned char> bytes = HexBytes(s.substr(2));
            CDPKString::Create(out, &doc, 0, 0, 0, bytes.data(), int(bytes.size()));
        } else if (s.rfind("u:", 0) == 0) {
            CDPKString::Create(out, &doc, 0, 0, 0, reinterpret_cast<const uint8_t*>(s.data() + 2), int(s.size() - 2));
        } else if (std::sscanf(s.c_str(), "%d %d R%c", &number, &generation, &tail) == 2) {
            // Numbers beyond 16 bits need a reference object.
            if (!out.SetRef(number, generation))
                CDPKRef::Create(out, number, generation);
        }
    } else if (j.is_array()) {
        CDPKArray::Create(out, &doc, 0, 0, 0);
        for (const auto& element : j) {
            CDPKValue v;
            PdfValueFromQpdfJson(v, element, doc);
            out.GetArray()->Append(v);
        }
    } else if (j.is_object()) {
        CDPKDict::Create(out, &doc, 0, 0, 0);
        for (const auto& [key, element] : j.items()) {
            CDPKValue v;
            PdfValueFromQpdfJson(v, element, doc);
            out.GetDict()->Set(doc.Name(key.c_str() + 1), v);
        }
    }
}

// Puts every object of qpdf's "qpdf"[1] section that is not a stream into
// doc (streams stand as their dictionaries) and makes trailer.
inline void LoadQpdfObjects(const nlohmann::json& objects, CPdfDocumentDouble& doc, CDPKValue& trailer)
{
    for (const auto& [name, object] : objects.items()) {
        if (name == "trailer") {
            PdfValueFromQpdfJson(trailer, object["value"], doc);
            continue;
        }
        int number = 0, generation = 0;
        if (std::sscanf(name.c_str(), "obj:%d %d R", &number, &generation) != 2)
            continue;
        CDPKValue v;
        PdfValueFromQpdfJson(v, object.contains("stream") ? object["stream"]["dict"] : object["value"], doc);
        doc.Put(number, generation, v);
    }
}
