/*
 * Holds one reference on the parent stream, if given, from construction to destruction.
 */
#include "Engine/PDF/Parser/RawStream.h"

// Takes no reference on the parser.
CDPKRawStream::CDPKRawStream(CDPKParser* parser, CDPKByteStream* parent) : m_parser(parser), m_parent(parent)
{
    if (m_parent != nullptr)
        m_parent->AddRef();
}

CDPKRawStream::~CDPKRawStream()
{
    if (m_parent != nullptr)
        m_parent->Release();
}
