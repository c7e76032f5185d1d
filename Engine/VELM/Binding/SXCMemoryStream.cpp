/*
 * Passes decoder events on to a binding handler and drops content while no handler is set or a
 * refused element is open. StartAttribute notes a name, the next value call delivers it through
 * Deliver, and EndAttribute supplies empty text if no value came. With no attribute pending, the
 * same value calls report element content.
 */
#include "Engine/VELM/Binding/SXCMemoryStream.h"

#include <cwchar>

#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"

void CSXCMemoryStream::StartDocument()
{
    if (m_handler != nullptr)
        m_handler->OnStartDocument();
}

void CSXCMemoryStream::EndDocument()
{
    if (m_handler != nullptr)
        m_handler->OnEndDocument();
}

void CSXCMemoryStream::StartElement(const wchar_t* name)
{
    if (m_handler == nullptr)
        return;
    // The depth counts the refused element and those open inside it: refusing A sets 1, its child
    // B makes it 2, and their two ends bring it back to 0 without reaching the handler.
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    if (m_handler->OnStartElement(name) != 0)
        m_skipDepth = 1;
}

void CSXCMemoryStream::EndElement(const wchar_t* name)
{
    if (m_handler == nullptr)
        return;
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return;
    }
    m_handler->OnEndElement(name);
}

void CSXCMemoryStream::StartAttribute(const wchar_t* name)
{
    if (Dropping())
        return;
    m_attributeName = name;
    m_attributePending = true;
}

void CSXCMemoryStream::EndAttribute()
{
    if (Dropping() || !m_attributePending)
        return;
    // An attribute that received no value arrives as empty text.
    m_attributePending = false;
    m_handler->OnAttribute(m_attributeName, CXEKBindValue::Text(L""));
}

void CSXCMemoryStream::Deliver(const CXEKBindValue& value)
{
    if (m_attributePending) {
        // Cleared once the value is on its way, so that EndAttribute does not add an empty one.
        m_attributePending = false;
        m_handler->OnAttribute(m_attributeName, value);
    } else {
        m_handler->OnCharacters(value);
    }
}

void CSXCMemoryStream::Text(const wchar_t* text, int32_t length)
{
    if (Dropping())
        return;
    if (text == nullptr)
        text = L"";
    // The text is copied only when the length cuts it short; a negative length means all of it up
    // to the terminator.
    if (length >= 0 && static_cast<size_t>(length) < std::wcslen(text)) {
        m_copy.assign(text, static_cast<size_t>(length));
        text = m_copy.c_str();
    }
    Deliver(CXEKBindValue::Text(text));
}

void CSXCMemoryStream::NarrowText(const char* text, int32_t length)
{
    if (Dropping())
        return;
    m_copy.clear();
    // Text that cannot be converted is left out.
    if (text != nullptr && length > 0 && !SXCAppendLocaleAsWide(m_copy, text, static_cast<size_t>(length)))
        m_copy.clear();
    Deliver(CXEKBindValue::Text(m_copy.c_str()));
}

void CSXCMemoryStream::Boolean(bool value)
{
    if (!Dropping())
        Deliver(CXEKBindValue::Bool(value));
}

void CSXCMemoryStream::Integer(int32_t value)
{
    if (!Dropping())
        Deliver(CXEKBindValue::Integer(value));
}

void CSXCMemoryStream::Double(double value)
{
    if (!Dropping())
        Deliver(CXEKBindValue::Double(value));
}
