/*
 * Declares two small schemas, one that mixes attributes, repeated elements and nested groups, and
 * one with a single leaf. Declarations are added first and linked afterwards by the indices the
 * builder returned, so the order of the adding calls fixes the numbers that tests see: Book is 0,
 * Note 11, Pick 15 and Any 22.
 */
#include "support/velm/SxcTestSchemas.h"

SxcSchemaBuilder SxcBookSchema(SxcBookSchemaIndex* index, SxcId id)
{
    using B = SxcSchemaBuilder;
    SxcSchemaBuilder s(id);
    SxcBookSchemaIndex k{};
    k.book = s.Element("Book");
    k.id = s.Attribute("id", 1, true);
    k.lang = s.Attribute("lang", 4, false);
    k.ratio = s.Attribute("ratio", 2, false);
    k.open = s.Attribute("open", 0, false);
    k.title = s.Element("Title");
    // The numbers are value type, minimum and maximum, where -1 means no upper limit. The value
    // types used here are 0 boolean, 1 integer, 2 double and 4 text.
    k.author = s.Element("Author", 4, 0, -1);
    k.page = s.Element("Page", 4, 0, -1);
    k.pageN = s.Attribute("n", 1, true);
    k.pair = s.Element("Pair", 4, 2, 2);
    k.rating = s.Element("Rating", 1, 0, 1);
    s.Attributes(k.book, {k.id, k.lang, k.ratio, k.open});
    s.Particles(k.book, {k.title, k.author, k.page, k.pair, k.rating});
    s.Attributes(k.page, {k.pageN});

    k.note = s.Element("Note", 4, 1, 1, true);
    k.noteChoice = s.Group(B::kChoice, 0, -1);
    k.b = s.Element("B");
    k.i = s.Element("I");
    s.Particles(k.note, {k.noteChoice});
    s.Particles(k.noteChoice, {k.b, k.i});

    k.pick = s.Element("Pick");
    k.pickChoice = s.Group(B::kChoice, 1, 1);
    k.a = s.Element("A", 1);
    k.z = s.Element("Z");
    k.pickSeq = s.Group(B::kSequence, 0, 1);
    k.q = s.Element("Q", 2);
    k.r = s.Element("R", 0, 0, 1);
    s.Particles(k.pick, {k.pickChoice, k.pickSeq});
    s.Particles(k.pickChoice, {k.a, k.z});
    s.Particles(k.pickSeq, {k.q, k.r});

    k.any = s.Element("Any");
    k.all = s.Group(B::kAll, 1, 1);
    k.x = s.Element("X");
    k.y = s.Element("Y", 4, 0, 1);
    k.w = s.Element("W", 2, 0, 1);
    s.Particles(k.any, {k.all});
    s.Particles(k.all, {k.x, k.y, k.w});

    // The roots are stored in this order, not in the order of their names.
    s.Roots({k.pick, k.book, k.note, k.any});
    if (index != nullptr)
        *index = k;
    return s;
}

SxcSchemaBuilder SxcLeafSchema(SxcId id)
{
    SxcSchemaBuilder s(id);
    s.Roots({s.Element("Leaf")});
    return s;
}
