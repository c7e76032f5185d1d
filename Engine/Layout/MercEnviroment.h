// The character-class environment every processor embeds: the marks that
// must not begin or end a line and the full-width punctuation whose advance
// the layout may compress. Its sets are the engine's one set of character
// tables (CharClass.h), shared by every processor rather than copied.
#pragma once

class CMercEnviroment {
public:
    bool IsLineStartForbidden(wchar_t ch) const;
    bool IsLineEndForbidden(wchar_t ch) const;
    bool IsSqueezable(wchar_t ch) const;
};
