/*
 * Carries out the annotation steps on the kit's own views and keeps no state between calls. Each
 * call looks up the active scene afresh; strokes and notes search its view tree for an open
 * drawing or note and drive what they find, while the list and the video go through the scene's
 * document controller. A stroke or a note therefore needs an earlier step that opened one. A
 * missing scene, view or controller comes back as false with a reason, or as "Video: none".
 */
#include "tools/read/ReadAnnotations.h"

#include "Classes/Annotation/Views/AnnNoteView.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Annotation/Views/AnnotationViewController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/MovieController.h"
#include "Platform/Foundation/Text.h"

namespace {

std::shared_ptr<CMKScene> ActiveScene()
{
    // Null without a director as well as without a scene, so callers need one test.
    const auto director = CMKDirector::sharedDirector();
    return director ? director->getActiveScene() : nullptr;
}

// The drawing still being made: a pencil view not done, above the rest.
std::shared_ptr<AnnPencilView> OpenDrawing(pf::CView& root)
{
    // Later subviews lie on top, so the walk runs from last to first. It goes depth first: a
    // drawing nested in the top subview is found before one in a lower subview.
    const auto& subviews = root.Subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto pencil = std::dynamic_pointer_cast<AnnPencilView>(*it);
        if (pencil && !pencil->bDone)
            return pencil;
        if (auto found = OpenDrawing(**it))
            return found;
    }
    return nullptr;
}

std::shared_ptr<AnnNoteView> OpenNote(pf::CView& root)
{
    // Runs from first to last, unlike OpenDrawing; a view is tested before its children and the
    // first open note wins.
    for (const auto& view : root.Subviews()) {
        auto note = std::dynamic_pointer_cast<AnnNoteView>(view);
        if (note && note->bOpened())
            return note;
        if (auto found = OpenNote(*view))
            return found;
    }
    return nullptr;
}

std::string OneLine(const std::u16string& text)
{
    // Bytes can be replaced one by one because in UTF-8 a line-break byte never occurs inside a
    // longer character. Each becomes a space, so "\r\n" leaves two.
    std::string out = pf::ToUTF8(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

} // namespace

std::string ReadAnnotationKind(int32_t type)
{
    switch (type) {
    case kMKAnnTypeNote:
        return "note";
    case kMKAnnTypeBookmark:
        return "bookmark";
    case kMKAnnTypeHighlight:
        return "highlight";
    case kMKAnnTypeUnderline:
        return "underline";
    case kMKAnnTypeCrossline:
        return "crossline";
    case kMKAnnTypePencil:
        return "freehand";
    default:
        return "kind " + std::to_string(type);
    }
}

bool ReadDrawStroke(pf::CWindow& window, const std::vector<pf::CPoint>& points, std::string& why)
{
    const auto scene = ActiveScene();
    const auto pencil = scene && scene->getSceneView() ? OpenDrawing(*scene->getSceneView()) : nullptr;
    // An empty stroke is refused as well, because front() and back() below need a point.
    if (!pencil || points.empty()) {
        why = "no drawing open (choose the draw item first)";
        return false;
    }
    // All points are converted before the first touch, so the whole stroke is measured against the
    // drawing's place at its start.
    std::vector<pf::CPoint> local;
    for (const pf::CPoint& p : points)
        local.push_back(pencil->ConvertPointFrom(p, &window));
    // Points A, B, C give began A, moved B, moved C, ended C; a single point begins and ends in
    // the same place.
    pencil->touchesBegan({local.front()}, 0);
    for (size_t i = 1; i < local.size(); ++i)
        pencil->touchesMoved({local[i]});
    pencil->touchesEnded({local.back()});
    return true;
}

bool ReadTypeNote(const std::string& text, std::string& why)
{
    const auto scene = ActiveScene();
    const auto note = scene && scene->getSceneView() ? OpenNote(*scene->getSceneView()) : nullptr;
    if (!note || !note->textViewRemarkContent) {
        why = "no note open";
        return false;
    }
    // The text goes in first, since the click closes the note.
    note->textViewRemarkContent->SetText(pf::FromUTF8(text));
    note->onClickCloseButton();
    return true;
}

bool ReadPrintAnnotations(std::FILE* out, int choose, std::string& why)
{
    const auto scene = ActiveScene();
    const auto& controller = scene ? scene->docController() : nullptr;
    const auto list = controller ? controller->getAnnotationViewController() : nullptr;
    if (!list) {
        why = "the book has no annotation list";
        return false;
    }
    // These two calls must stay ahead of the loop, which reads the list they prepare.
    list->View();
    list->showAnnotation();
    int row = 0;
    std::shared_ptr<CMKAnnotationObject> chosen;
    for (const AnnotationList& group : list->arrayAnnotation()) {
        // The heading is printed before the group is checked, so a group without objects still
        // shows its page.
        std::fprintf(out, "Page %d:\n", group.pagenumber);
        if (!group.objs || !group.objs->annObjects())
            continue;
        for (const auto& object : *group.objs->annObjects()) {
            if (!object)
                continue;
            // Rows count from 1 through all the groups, without null objects: after a group of
            // two, the next group starts at row 3. A choose of 0 or less never matches.
            if (++row == choose)
                chosen = object;
            std::u16string text;
            const auto engine = controller->getDocEngine();
            // A simple text object carries its own text; for the others the engine is asked for
            // the text they cover. With neither, the text stays empty.
            if (auto* note = dynamic_cast<const CMKAnnSimpleTextObject*>(object.get())) {
                text = note->strContent();
            } else if (const auto content = engine ? engine->getContentTextforAnnObject(object) : nullptr;
                       content && content->strContent()) {
                text = *content->strContent();
            }
            std::fprintf(out, "  %s %s %s\n", ReadAnnotationKind(object->nType()).c_str(),
                         OneLine(AnnotationListTime(object->createdTime())).c_str(), OneLine(text).c_str());
        }
    }
    if (choose <= 0)
        return true;
    // Reached after the whole list has been printed, so a wrong row number still shows the rows
    // there are.
    if (!chosen) {
        why = "no annotation " + std::to_string(choose) + " in the list";
        return false;
    }
    controller->annotationViewController(*list, chosen);
    return true;
}

void ReadPrintVideo(std::FILE* out)
{
    const auto scene = ActiveScene();
    const auto& controller = scene ? scene->docController() : nullptr;
    // A missing scene, controller or movie all end in the same "none" line.
    CMKMovieController* movie = controller ? controller->movieController() : nullptr;
    if (movie == nullptr) {
        std::fprintf(out, "Video: none\n");
        return;
    }
    const pf::CRect r = movie->rectInView();
    std::fprintf(out, "Video: %.1f,%.1f,%.1f,%.1f %s\n", double(r.origin.x), double(r.origin.y), double(r.size.width),
                 double(r.size.height), movie->isPlaying() ? "playing" : "paused");
}
