// Real documents' shading functions against MuPDF's evaluator: every
// Function of every Shading dictionary in the file (each element of an array
// of functions, and every sub-function of a stitching function on its own
// too) is made by our factory from the object our parser loads, and by MuPDF
// from the same object of the same file opened by its own parser; both are
// evaluated across the Domain (101 points for one input, a 101 x 101 grid
// for two) and must agree within 1e-4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfOpenedFile.h"
#if ORVIA_HAVE_MUPDF
#include "support/pdf/MupdfFunction.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

#if ORVIA_HAVE_MUPDF

constexpr int kPoints = 101;
constexpr double kTolerance = 1e-4;
// Direct objects nest far less deeply than this in any sane file.
constexpr int kMaxWalkDepth = 16;

// Where a function lies: the indirect object that holds it and the keys and
// array indices ("#i") from there.
struct FunctionPlace {
    int number = 0;
    std::vector<std::string> path;
    CDPKValue value;
};

std::string Describe(const FunctionPlace& place)
{
    std::string text = "object " + std::to_string(place.number);
    for (const std::string& step : place.path)
        text += (step[0] == '#' ? "[" + step.substr(1) + "]" : " /" + step);
    return text;
}

// The dictionary of a dictionary or of a stream; null otherwise.
CDPKDict* DictOf(const CDPKValue& value, CDPKValue& holder)
{
    if (value.IsStream()) {
        DPKStreamDict(holder, value);
        return holder.GetDict();
    }
    return value.GetDict();
}

// The function at place and, when it is a stitching function, its
// sub-functions (to the same depth the factory allows).
void AddFunction(const FunctionPlace& place, int depth, std::vector<FunctionPlace>& out)
{
    out.push_back(place);
    CDPKValue holder;
    CDPKDict* dict = DictOf(place.value, holder);
    if (dict == nullptr || depth >= DPKFunctionLoad::kMaxDepth)
        return;
    CDPKValue type, functions;
    dict->GetByName(type, "FunctionType");
    dict->GetByName(functions, "Functions");
    CDPKArray* array = functions.GetArray();
    if (!type.IsInteger() || type.GetInteger() != 3 || array == nullptr)
        return;
    for (int i = 0; i < array->GetCount(); ++i) {
        FunctionPlace sub = place;
        sub.path.push_back("Functions");
        sub.path.push_back("#" + std::to_string(i));
        array->GetAt(sub.value, i);
        AddFunction(sub, depth + 1, out);
    }
}

// Every Shading dictionary among the direct objects of value (references are
// not followed: every indirect object is walked on its own), with the
// functions of its Function entry.
void Walk(const CDPKValue& value, FunctionPlace& at, int depth, std::vector<FunctionPlace>& out)
{
    if (depth > kMaxWalkDepth)
        return;
    if (CDPKArray* array = value.GetArray()) {
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue element;
            array->GetAtRaw(element, i);
            at.path.push_back("#" + std::to_string(i));
            Walk(element, at, depth + 1, out);
            at.path.pop_back();
        }
        return;
    }
    CDPKValue holder;
    CDPKDict* dict = DictOf(value, holder);
    if (dict == nullptr)
        return;
    CDPKValue shadingType, function;
    dict->GetByName(shadingType, "ShadingType");
    dict->GetByName(function, "Function");
    if (shadingType.IsInteger() && !function.IsNull()) {
        FunctionPlace place{at.number, at.path, function};
        place.path.push_back("Function");
        if (CDPKArray* array = function.GetArray()) {
            for (int i = 0; i < array->GetCount(); ++i) {
                FunctionPlace element = place;
                element.path.push_back("#" + std::to_string(i));
                array->GetAt(element.value, i);
                AddFunction(element, 0, out);
            }
        } else {
            AddFunction(place, 0, out);
        }
    }
    for (int i = 0; i < dict->GetCount(); ++i) {
        const char* key = dict->GetKeyAt(i);
        CDPKValue entry;
        dict->GetRaw(entry, key);
        if (entry.IsRef())
            continue;
        at.path.push_back(key);
        Walk(entry, at, depth + 1, out);
        at.path.pop_back();
    }
}

// The input points across the Domain: every point of a 101-point line for
// one input, of a 101 x 101 grid for two; for more, each input walks its
// Domain at its own pace. Values a float holds exactly, so both evaluators
// see the same input.
std::vector<std::vector<float>> Points(const CDPKFunction& function)
{
    const int m = function.GetInputCount();
    double domain[2 * CDPKFunction::kMaxValues];
    function.GetDomain(domain);
    auto at = [&](int input, int step) {
        const double t = double(step) / (kPoints - 1);
        return float(domain[2 * input] + t * (domain[2 * input + 1] - domain[2 * input]));
    };
    std::vector<std::vector<float>> points;
    if (m == 2) {
        for (int a = 0; a < kPoints; ++a)
            for (int b = 0; b < kPoints; ++b)
                points.push_back({at(0, a), at(1, b)});
        return points;
    }
    for (int p = 0; p < kPoints; ++p) {
        std::vector<float> point(static_cast<size_t>(m), 0.0f);
        for (int i = 0; i < m; ++i)
            point[size_t(i)] = at(i, (p * (2 * i + 1)) % kPoints);
        points.push_back(point);
    }
    return points;
}

const char* const kShadingDocuments[] = {"texproposal.pdf", "asymptote-manual-zh-cn.pdf"};

class FunctionCorpusTest : public PdfCorpusTest {};

TEST_P(FunctionCorpusTest, EveryShadingFunctionAgreesWithMupdf)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    PdfOpenedFile file(path);
    ASSERT_TRUE(file.parser.IsOk());

    std::vector<FunctionPlace> places;
    for (int number = 1; number < file.parser.GetSize(); ++number) {
        const CDPKValue object = file.Load(number);
        FunctionPlace at{number, {}, CDPKValue()};
        Walk(object, at, 0, places);
    }
    ASSERT_FALSE(places.empty()) << "no shading functions found";

    int compared = 0;
    double worst = 0;
    for (const FunctionPlace& place : places) {
        std::unique_ptr<CDPKFunction> ours(CDPKFunction::Create(place.value));
        ASSERT_NE(ours, nullptr) << Describe(place);
        const int m = ours->GetInputCount();
        const int n = ours->GetOutputCount();
        // A document of its own for each: MuPDF's store hands a sub-function
        // already loaded inside its stitching parent back as that parent
        // made it, which on its own evaluates to zeros.
        CMupdfFile reference(path);
        ASSERT_TRUE(reference.Ok());
        CMupdfFunction theirs(reference, place.number, place.path, m, n);
        ASSERT_TRUE(theirs.Ok()) << Describe(place);
        int failures = 0;
        for (const std::vector<float>& point : Points(*ours)) {
            double in[CDPKFunction::kMaxValues] = {};
            double out[CDPKFunction::kMaxValues] = {};
            float expected[CDPKFunction::kMaxValues] = {};
            std::copy(point.begin(), point.end(), in);
            ours->Evaluate(in, out);
            theirs.Evaluate(point.data(), expected);
            for (int j = 0; j < n; ++j) {
                const double difference = std::fabs(out[j] - expected[j]);
                worst = std::max(worst, difference);
                if (difference > kTolerance && ++failures <= 3)
                    ADD_FAILURE() << Describe(place) << " at (" << point[0] << (m > 1 ? ", ..." : "") << ") output "
                                  << j << ": ours " << out[j] << ", MuPDF " << expected[j];
            }
        }
        ++compared;
    }
    std::printf("%s: %d shading functions compared with MuPDF, largest difference %.3g\n", GetParam(), compared,
                worst);
    RecordProperty("functionsCompared", compared);
    RecordProperty("largestDifference", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Documents, FunctionCorpusTest, ::testing::ValuesIn(kShadingDocuments), PdfCorpusTestName);

#else

TEST(FunctionCorpusTest, EveryShadingFunctionAgreesWithMupdf)
{
    GTEST_SKIP() << "MuPDF's development files are not installed";
}

#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
