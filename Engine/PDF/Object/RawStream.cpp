/*
 * Ties the parent stream's lifetime to this one: the constructor's AddRef is matched by the
 * destructor's Release.
 */
#include "Engine/PDF/Object/RawStream.h"

CDPKRawStream::CDPKRawStream(CDPKParser* parser, const CDPKValue& dict, CDPKByteStream* parent)
    : m_parser(parser), m_dict(dict), m_parent(parent)
{
    if (m_parent != nullptr)
        m_parent->AddRef();
}

CDPKRawStream::~CDPKRawStream()
{
    if (m_parent != nullptr)
        m_parent->Release();
}
