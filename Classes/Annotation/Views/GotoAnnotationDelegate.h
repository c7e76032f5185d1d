// What the annotation list screen asks of the document controller.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMKAnnotationObject;
class CMKAnnotationObjects;
class AnnotationViewController;

class GotoAnnotationDelegate {
public:
    virtual ~GotoAnnotationDelegate() = default;
    // The page's annotations, the caller's; null when it has none.
    virtual std::shared_ptr<CMKAnnotationObjects> getAnnotationsByPageNumber(int32_t page) = 0;
    // The pages the store holds annotations of, each once: the pages the
    // list asks about, whatever the book's page count says.
    virtual std::vector<int32_t> getAnnotatedPageNumbers() = 0;
    // Goes to the annotation.
    virtual void annotationViewController(AnnotationViewController&,
                                          const std::shared_ptr<CMKAnnotationObject>& annotationObject) = 0;
    virtual void deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object) = 0;
    // Closes the screen.
    virtual void popAnnotationViewController(AnnotationViewController&) = 0;
};
