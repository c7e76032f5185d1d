// A path unit: the vector graphic of a page. Its operations arrive either
// as a list of operation elements or as abbreviated data text; on first use
// either becomes one compact form (an opcode per operation and the
// operations' numbers back to back) on which bounds, drawing, hit tests,
// export and writing all work. Region areas of actions are paths of their
// own kind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/PathOps.h"

class CDrawPath;
class CWideString;
class CXEKPathUnitElement;

// One exported operation: its code and up to seven values.
struct CXEKPathOpRecord {
    int32_t opcode = 0;
    double values[7] = {0, 0, 0, 0, 0, 0, 0};
};

class CXEKPathUnit : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPathUnit;
    static constexpr int kStartNotFirst = EngineResult::Location(kFile, 1);
    static constexpr int kAbbreviatedAlloc = EngineResult::Location(kFile, 2);
    static constexpr int kPrepareFailed = EngineResult::Location(kFile, 3);
    // Abbreviated data that does not read.
    static constexpr int kParseFailed = EngineResult::Location(kFile, 4);

    static constexpr int kNoData = 1060;
    static constexpr int kNoStart = 1061;
    static constexpr int kInvalidData = 1062;
    static constexpr int kInvalidRect = 1063;
    static constexpr int kInvalidRadius = 1064;
    static constexpr int kInvalidEccentricity = 1065;

    static constexpr int kPathInterfaceId = 55;
    static constexpr int kUnitInterfaceId = 44;
    static constexpr int kElementInterfaceId = 133;

    ~CXEKPathUnit() override;
    int GetResourceKind() const override { return kXEKKindPath; }
    CXEKElement* GetElement() override;
    CXEKPathUnitElement* EnsureElement();
    // 133 the companion, 55 and 44 the unit; others as the graphic unit.
    void* QueryInterface(int interfaceId) override;

    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    bool HitTest(double x, double y, IDrawDevice* device, const CXEKDrawParam* drawParam) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    // Builds the compact form once, whatever the outcome: 1060 without any
    // operation, 1061 when the first is no start, rectangle or ellipse,
    // 1062 for abbreviated data that does not read (what was read before
    // the fault stays).
    int Prepare();
    bool IsPrepared() const { return m_prepared; }
    // The unit's operations are added directly: nothing is prepared.
    void MarkPrepared() { m_prepared = true; }

    // The adders append one operation (preparing first): 0, 1063 or 1064 for
    // a bad rectangle or radius, 8 without memory, or Prepare's code.
    int AddStart(double x, double y);
    int AddCurrent(double x, double y);
    int AddLine(double x, double y);
    int AddQuadraticBezier(double x1, double y1, double x2, double y2);
    int AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3);
    int AddArc(double radiusX, double radiusY, double rotation, bool largeArc, bool sweep, double endX, double endY);
    int AddClose(bool flag);
    int AddRect(double x, double y, double width, double height);
    int AddEllipse(double cx, double cy, double radius, double eccentricity, double angle);
    // Moves the leading start point (adds one to an empty path).
    int SetStartPoint(double x, double y);

    // Replaces the source with the text and prepares (once per unit).
    int SetAbbreviatedData(const wchar_t* text);
    // Keeps a narrow copy of the abbreviated path data text.
    void SetAbbreviatedDataText(const wchar_t* text);
    // Drops the source text and the operation elements.
    void FreeSourceData();
    // Checks the operation list: 0 when it starts with a start point and
    // every later operation is a segment; 1 otherwise.
    int FinishOperations();
    // End hook of a path resource: 5 without a collection. Abbreviated data
    // wins over the operations, which are dropped, and is read on first use
    // unless the context asks for everything at once; operation elements
    // are prepared now. Then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    // The device path of the operations under the matrix: 0, or 1 without a
    // path or without operations.
    int BuildDevicePath(CDrawPath* path, const CFloatMatrix& matrix);

    bool GetFill() const { return fill; }
    bool GetStroke() const { return stroke; }
    int32_t GetRule() const { return rule; }
    int GetOpCount() const { return static_cast<int>(m_opcodes.size()); }
    // 5 when n is out of range or out is null.
    int GetOp(int n, CXEKPathOpRecord* out) const;
    // One record per operation: 5 for a null output.
    int ExportOps(CXEKPathOpRecord* out) const;
    const std::vector<uint8_t>& GetOpcodes() const { return m_opcodes; }
    const std::vector<double>& GetValues() const { return m_values; }
    // Empties the compact form, leaving the prepared flag.
    void ClearOps();

    bool stroke = true;
    bool fill = false;
    int32_t rule = 1;

    std::vector<CXEKPathOp*>* operations = nullptr;
    std::string abbreviatedData;

private:
    int ParseAbbreviatedData();
    // Prepares, then appends the code and its values: 0 or 8.
    int Append(XEKPathOpcode opcode, std::initializer_list<double> values);
    int LastOpcode() const { return m_opcodes.empty() ? 0 : static_cast<int>(m_opcodes.back()); }

    bool m_prepared = false;
    std::vector<uint8_t> m_opcodes;
    std::vector<double> m_values;
};

// Walks the compact form of a prepared unit, one operation at a time.
class CXEKPathCursor {
public:
    explicit CXEKPathCursor(const CXEKPathUnit& unit);
    // The current code (0 past the end), its values and, when asked, the
    // point the path has reached with it (a Close keeps the one before).
    int Current(const double** values, CDoubleVector* point);
    // False after the last operation.
    bool Next();

private:
    const CXEKPathUnit& m_unit;
    size_t m_code = 0;
    size_t m_value = 0;
    CDoubleVector m_point;
};

// The companion of a path unit: its edits, and its Path element in the
// element form (1.0) or as abbreviated data (1.1 and later).
class CXEKPathUnitElement : public CXEKGraphicUnitElement {
public:
    // The path unit's table number: the two share one file.
    static constexpr int kFile = CXEKPathUnit::kFile;
    static constexpr int kPrepareFailed = EngineResult::Location(kFile, 21);
    static constexpr int kWriteCommon = EngineResult::Location(kFile, 22);
    static constexpr int kWriteStroke = EngineResult::Location(kFile, 23);
    static constexpr int kWriteFill = EngineResult::Location(kFile, 24);
    static constexpr int kWriteRule = EngineResult::Location(kFile, 25);
    static constexpr int kWriteChildren = EngineResult::Location(kFile, 26);
    static constexpr int kNoOperations = EngineResult::Location(kFile, 27);
    static constexpr int kWriteOpStart = EngineResult::Location(kFile, 28);
    static constexpr int kWriteOp = EngineResult::Location(kFile, 29);
    static constexpr int kWriteOpEnd = EngineResult::Location(kFile, 30);
    static constexpr int kWriteDataStart = EngineResult::Location(kFile, 31);
    static constexpr int kWriteData = EngineResult::Location(kFile, 32);
    static constexpr int kWriteDataEnd = EngineResult::Location(kFile, 33);
    static constexpr int kDataStream = EngineResult::Location(kFile, 34);
    static constexpr int kEditFailed = EngineResult::Location(kFile, 35);

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Save(writer, profile, version);
    }
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);
    // The abbreviated data text of the prepared operations.
    int BuildAbbreviatedData(CWideString& out);

    void BeginUpdate() { m_updating = true; }
    void EndUpdate();
    void SetFill(bool value);
    void SetStroke(bool value);
    void SetRule(int32_t value);
    void Clear();
    int AddStart(double x, double y);
    int AddCurrent(double x, double y);
    int AddClose(bool flag);
    int AddLine(double x, double y);
    int AddQuadraticBezier(double x1, double y1, double x2, double y2);
    int AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3);
    int AddArc(double radiusX, double radiusY, double rotation, bool largeArc, bool sweep, double endX, double endY);
    // The rectangle as left, top, right, bottom.
    int AddRect(double left, double top, double right, double bottom);
    int AddEllipse(double cx, double cy, double radius, double eccentricity, double angle);
    int SetStartPoint(double x, double y);

private:
    CXEKPathUnit& Path() const { return *static_cast<CXEKPathUnit*>(m_owner); }
    // The follow-up of every edit: bounds (unless an update is open) and
    // the modified mark; a failing edit keeps its code (1 as our location).
    int AfterEdit(int result);
    // The element form: one child per operation; what the format lacks is
    // written as lines and curves that draw the same.
    int WriteElementForm(CXMLWriter* writer, int32_t profile, int32_t version);

    bool m_updating = false;
};
