/*
 * Keeps the cairo pattern's reference count in step as shader handles are copied, assigned and
 * destroyed; an empty handle counts nothing.
 */
#include "Engine/Render/Device/DrawPaint.h"

CPaintShader::CPaintShader(const CPaintShader& other) : m_pattern(other.m_pattern)
{
    if (m_pattern)
        cairo_pattern_reference(m_pattern);
}

CPaintShader& CPaintShader::operator=(const CPaintShader& other)
{
    // Referencing before releasing keeps self-assignment from destroying the pattern.
    if (other.m_pattern)
        cairo_pattern_reference(other.m_pattern);
    if (m_pattern)
        cairo_pattern_destroy(m_pattern);
    m_pattern = other.m_pattern;
    return *this;
}

CPaintShader::~CPaintShader()
{
    if (m_pattern)
        cairo_pattern_destroy(m_pattern);
}
