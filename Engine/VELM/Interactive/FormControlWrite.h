// The element content of every form-control kind, and the border, fill and
// text-style elements that controls share with control styles. The caller
// opens and closes each control's element around its content; the record
// writers open and close their own element under the name they are given,
// so one writer serves Border, UIBorder and InputFieldBorder alike.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Interactive/ControlRecordsWrite.h"

struct CXEKControlTextStyle;
class CXEKFormControl;
class CXEKGraphicUnitElement;
class CXEKResourceContainer;
class CXEKTextAppearance;
class CXMLWriter;
struct CXEKControlAppearance;
struct XEKBorderSide;

namespace XEKFormControlWrite {

constexpr int kFile = EngineResult::LocationFile::kXEKFormControlWrite;

// Shared attributes and children of every control.
constexpr int kWriteWidth = EngineResult::Location(kFile, 40);
constexpr int kWriteHeight = EngineResult::Location(kFile, 41);
constexpr int kWriteDisabled = EngineResult::Location(kFile, 42);
constexpr int kWriteStyleName = EngineResult::Location(kFile, 43);
constexpr int kWritePromptText = EngineResult::Location(kFile, 44);
constexpr int kWriteCaptionStart = EngineResult::Location(kFile, 50);
constexpr int kWriteTextObjStart = EngineResult::Location(kFile, 51);
constexpr int kWriteTextObj = EngineResult::Location(kFile, 52);
constexpr int kWriteTextObjEnd = EngineResult::Location(kFile, 53);
constexpr int kWriteCaptionEnd = EngineResult::Location(kFile, 54);
constexpr int kWriteBorder = EngineResult::Location(kFile, 60);
constexpr int kWriteBackground = EngineResult::Location(kFile, 61);
// Kind attributes and children.
constexpr int kWriteHighlighting = EngineResult::Location(kFile, 110);
constexpr int kWriteBinding = EngineResult::Location(kFile, 120);
constexpr int kWriteUIBoundary = EngineResult::Location(kFile, 121);
constexpr int kWriteUIBorder = EngineResult::Location(kFile, 122);
constexpr int kWriteUIBackground = EngineResult::Location(kFile, 123);
constexpr int kWriteFlag = EngineResult::Location(kFile, 130);
constexpr int kWriteShape = EngineResult::Location(kFile, 140);
constexpr int kWriteMark = EngineResult::Location(kFile, 141);
constexpr int kWriteStateValue = EngineResult::Location(kFile, 142);
constexpr int kWriteRadioStart = EngineResult::Location(kFile, 230);
constexpr int kWriteRadio = EngineResult::Location(kFile, 231);
constexpr int kWriteRadioEnd = EngineResult::Location(kFile, 232);
constexpr int kWritePos = EngineResult::Location(kFile, 315);
constexpr int kWriteValue = EngineResult::Location(kFile, 318);
constexpr int kRadioWithoutValue = EngineResult::Location(kFile, 321);
constexpr int kWriteLineSpacing = EngineResult::Location(kFile, 430);
constexpr int kWriteMaxChars = EngineResult::Location(kFile, 431);
constexpr int kWriteTextStyle = EngineResult::Location(kFile, 432);
constexpr int kWriteItemsStart = EngineResult::Location(kFile, 740);
constexpr int kWriteItemHeight = EngineResult::Location(kFile, 741);
constexpr int kWriteItem = EngineResult::Location(kFile, 742);
constexpr int kWriteItemsEnd = EngineResult::Location(kFile, 743);
constexpr int kWriteInputFieldBorder = EngineResult::Location(kFile, 744);
constexpr int kWriteInputFieldBackground = EngineResult::Location(kFile, 745);
constexpr int kDropdownWithoutItems = EngineResult::Location(kFile, 765);
constexpr int kWriteListFlag = EngineResult::Location(kFile, 980);
constexpr int kListBoxWithoutItems = EngineResult::Location(kFile, 994);
// The checks a control's write shares with its checks after loading.
constexpr int kRadioGroupWithoutRadio = 1161;
constexpr int kNoBinding = 1164;
constexpr int kBadSize = 1165;

} // namespace XEKFormControlWrite


// Each writes <name ...>...</name>: 0, 5 when the name, the record or the
// writer is missing, the location of a value it has no word for, or of
// the step the writer failed.
int XEKWriteControlBorder(const wchar_t* name, const CXEKTextAppearance* border, CXMLWriter* writer);
int XEKWriteBorderSide(const wchar_t* name, const XEKBorderSide* side, CXMLWriter* writer);
// Image and Shading are written only once resolved: an ID that names no
// resource of the document would not read back.
int XEKWriteControlBackground(const wchar_t* name, const CXEKControlAppearance* background, CXMLWriter* writer);
int XEKWriteControlTextStyle(const wchar_t* name, const CXEKControlTextStyle* style, CXMLWriter* writer);

// The attributes and children of the control that owns the companion, in
// the order of its kind, for a package of the profile and version: 0, 5
// without a writer, a check code (size 1165, Binding 1164, radios 1161, a
// radio's Value, a list's items), 8 when a radio's companion cannot be
// made, or the location of the step that failed. A control that failed its
// checks after loading and was kept is written as it was read, so a book
// keeps it through a save.
int XEKWriteFormControl(CXEKGraphicUnitElement& element, CXMLWriter* writer, int32_t profile, int32_t version);

// Looks up the Image and Shading IDs of the control's backgrounds (and of a
// group's radios) through the resources and their parents; an ID that finds
// nothing leaves its object null, so it is not written again.
void XEKResolveControlBackgrounds(CXEKFormControl& control, const CXEKResourceContainer* resources);
