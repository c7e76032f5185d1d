// The look an annotation without a usable normal appearance is drawn with,
// as readers commonly draw one: Square and Circle from C, IC and the border
// width; Line, PolyLine and Polygon with their line endings; Ink strokes;
// the four text-markup kinds over their QuadPoints; FreeText from DA and
// Contents (or the plain text of its rich text, RC, in its first style),
// aligned by Q, in the rectangle less RD, with its callout line (CL, LE);
// the note icon of Text. Widgets get one when they have no appearance to
// show, text and choice fields also when the form asks for appearances to
// be made again (NeedAppearances): text fields show their value, aligned
// by Q or one character a cell in a comb field; a combo box shows its
// value, a list box its options, the selected ones white on black;
// checkboxes and radio buttons that are on a mark; push buttons their
// caption. All are framed by their MK colours. Everything goes through the
// appearance builder, in page coordinates over the annotation's rectangle.
#pragma once

#include <cstdint>

struct DPKRect;
class CDPKAnnotation;
class IDPKAnnotAppearance;

// True for the kinds that have a look of their own (widgets among them):
// a quick test before anything is made.
bool DPKMayHaveDefaultLook(CDPKAnnotation& annotation);
// True when the annotation should be given a made look although its normal
// appearance is there: a text or choice field while the form asks for
// appearances.
bool DPKDefaultLookReplacesAppearance(CDPKAnnotation& annotation);
// The box the look is drawn over when the rectangle is empty and the look
// lies elsewhere: a line's points widened by its width and endings, a note
// icon's square from the rectangle's top-left corner. False (box kept)
// when the rectangle serves.
bool DPKDefaultLookBox(CDPKAnnotation& annotation, DPKRect& box);
// Draws the annotation's look through builder: false when the kind has
// none or the annotation has nothing to show (no colour, no points).
bool DPKBuildDefaultLook(CDPKAnnotation& annotation, IDPKAnnotAppearance& builder);
