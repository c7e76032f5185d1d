// Whether a PDF value read by the engine holds what qpdf's JSON (version 2)
// shows of the same object: numbers (reals within 1e-6), booleans, null,
// names, strings ("u:" text as qpdf decodes it, "b:" bytes in hex),
// references, arrays and dictionaries (keys whose value is null count as
// absent). A stream compares its dictionary with streamDict, leaving out
// Length, and Filter and DecodeParms when qpdf has decoded the data; its
// body's length must equal its Length.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Engine/PDF/Object/PdfValue.h"

// why names the first difference when the result is false.
bool PdfEqualsQpdfJson(const CDPKValue& value, const nlohmann::json& json, std::string& why,
                       const nlohmann::json* streamDict = nullptr);
// The UTF-8 text qpdf gives a PDF text string's bytes.
std::string QpdfTextOf(const std::string& bytes);
