// IDPKTextPage: the text-analysis object of a page as the page holds it;
// everything else is asked of the object itself.
#pragma once

class IDPKTextPage {
public:
    virtual ~IDPKTextPage() = default;
};
