// A fixed textual form of one element and everything under it, independent
// of the attribute order and the white space of the source document, so that
// it can be digested: the password security hashes the canonical form of the
// rights element into its key material.
#pragma once

#include "Engine/Base/WideString.h"
#include "Engine/VELM/XML/XMLDOMNode.h"

// Appends "<name" + the attributes sorted by name as name="value" with no
// space anywhere + ">", then the element's first text child when it is a
// non-empty text, else every child element in document order the same way,
// then "</name>". A first text of white space only counts when the element
// has no child element (otherwise it is the source's layout). Nothing is
// escaped; comments, processing instructions and text after child elements do
// not appear. An element whose name cannot be read appends nothing. Deep
// documents are walked without recursion.
void WriteCanonicalElement(const CXMLDOMNode& element, CWideString& out);
