// The XML helper a document context makes on demand for its document model.
#pragma once

class CXEKXmlHelper {
public:
    virtual ~CXEKXmlHelper() = default;
};
