#include "Engine/Layout/MercEnviroment.h"

CMercEnviroment::CMercEnviroment()
    : m_lineStart(L"!%),.:;>?]}¢¨°·ˇ¯—‖’”…‰′″›℃∶、。〃〉》」』】〕〗〞︶︺︾﹀﹄﹚﹜﹞！＂％＇），．：；？］｀｜｝～￠"),
      m_lineEnd(L"$([{£¥·‘“〈《「『【〔〖〝﹙﹛﹝﹩（．［｛￡￥"),
      m_squeeze(L"\xFEFF。？！，、；“”‘’：（）【】《》")
{
}

bool CMercEnviroment::IsLineEndForbidden(wchar_t ch) const
{
    return ch != 0 && m_lineEnd.find(ch) != std::wstring::npos;
}

bool CMercEnviroment::IsSqueezable(wchar_t ch) const
{
    return ch != 0 && m_squeeze.find(ch) != std::wstring::npos;
}
