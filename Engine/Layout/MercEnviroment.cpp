/*
 * Forwards each character question to the shared charclass tables, so the processors that embed
 * this class get the same answers.
 */
#include "Engine/Layout/MercEnviroment.h"

#include "Engine/Layout/Text/CharClass.h"

bool CMercEnviroment::IsLineStartForbidden(wchar_t ch) const { return charclass::IsLineStartForbidden(ch); }

bool CMercEnviroment::IsLineEndForbidden(wchar_t ch) const { return charclass::IsLineEndForbidden(ch); }

bool CMercEnviroment::IsSqueezable(wchar_t ch) const { return charclass::IsSqueezable(ch); }
