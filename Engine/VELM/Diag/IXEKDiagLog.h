// Where the VELM loader's problems go: the levels, the schema codes and the
// one call that records an entry. The binding's log implements it; the
// document model reports through it, so the model needs nothing of the
// binding to report.
#pragma once

// Levels of an entry.
constexpr int kXEKDiagWarning = 1;
constexpr int kXEKDiagError = 2;
constexpr int kXEKDiagFatal = 3;

// The schema problems the loader and the binding handler record.
namespace XEKDiagCode {
constexpr int kGenericParse = 1001;
constexpr int kUnexpectedAttribute = 1002;
constexpr int kUnexpectedElement = 1003;
constexpr int kUnexpectedText = 1004;
constexpr int kDeprecatedAttribute = 1005;
constexpr int kDeprecatedElement = 1006;
constexpr int kDuplicateAttribute = 1007;
constexpr int kDuplicateElement = 1008;
constexpr int kMissingAttribute = 1009;
constexpr int kMissingElement = 1010;
constexpr int kMissingText = 1011;
constexpr int kNotWellFormed = 1012;
constexpr int kInvalidRoot = 1021;
constexpr int kBadAttribute = 1022;
constexpr int kBadElement = 1023;
constexpr int kBadText = 1024;
} // namespace XEKDiagCode

class IXEKDiagLog {
public:
    virtual ~IXEKDiagLog() = default;
    // While disabled nothing is recorded.
    virtual bool IsEnabled() const = 0;
    // Appends an entry; a null or empty part path takes the part being
    // loaded.
    virtual void Add(int level, int code, const wchar_t* text, const wchar_t* partPath, int integer) = 0;
};
