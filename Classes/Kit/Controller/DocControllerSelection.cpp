// The document controller's side of text selection: it owns the selection
// controller, passes long presses and found positions to it and drops the
// selection when the pages change.
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Controller/SelectionController.h"

CMKSelectionController& CMKDocController::selectionController()
{
    if (!_selectionController) {
        _selectionController = std::make_shared<CMKSelectionController>();
        _selectionController->setDelegate(m_delegate.lock());
    } else if (!_selectionController->delegate()) {
        _selectionController->setDelegate(m_delegate.lock());
    }
    return *_selectionController;
}

void CMKDocController::longTap(const pf::CPoint& point)
{
    CMKSelectionController& selection = selectionController();
    if (!selection.bEnableSelection)
        return;
    selection.bEnableDeleting = false;
    if (selection.selectObject(point))
        selection.showMainMenuOnText(point);
    else
        selection.showMainMenuOnSpace(point);
}

void CMKDocController::clearSelectionsOrAnns()
{
    if (_selectionController)
        _selectionController->removeAllObject();
    if (_annotationController)
        _annotationController->clearAnnotaionsView();
}

void CMKDocController::removeSelections()
{
    if (_selectionController)
        _selectionController->removeAllObject();
}

void CMKDocController::markPosition(const pf::CValue& position) { selectionController().highlightPosition(position); }
