// The last step of every reader of a VELM XML part: the part is bound onto
// its model object with the root descriptor of its part type, its problems
// logged under the part's path.
#pragma once

class CXEKDocContext;
class CXEKElementDesc;

// 0 or the parse status; 1 when the context or root is missing (the
// caller turns it into its own location code).
int XEKBindPart(CXEKDocContext* context, const wchar_t* partPath, const CXEKElementDesc* root, void* object);
