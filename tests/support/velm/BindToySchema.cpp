/*
 * Describes the toy book as a binary schema whose names, attribute types and nesting mirror
 * ToyBindTree, so a change to one has to be made in the other. Declarations come first, because
 * the later calls link them by the indices they returned.
 */
#include "support/velm/BindToySchema.h"

SxcSchemaBuilder ToyBookSchema(SxcId id)
{
    using B = SxcSchemaBuilder;
    SxcSchemaBuilder s(id);
    const int book = s.Element("Book");
    // The number follows the converter used in ToyBindTree: 0 beside BoolConverter, 1 beside
    // IntConverter, 2 beside DoubleConverter and 4 beside TextConverter.
    const int version = s.Attribute("version", 1, true);
    const int title = s.Attribute("title", 4, false);
    const int item = s.Element("Item");
    const int itemId = s.Attribute("id", 1, true);
    const int size = s.Attribute("size", 2, false);
    const int visible = s.Attribute("visible", 0, false);
    const int name = s.Attribute("name", 4, false);
    const int old = s.Attribute("old", 4, false);
    const int meta = s.Element("Meta");
    const int author = s.Element("Author");
    const int note = s.Element("Note");
    const int legacy = s.Element("Legacy");
    const int group = s.Element("Group");
    const int label = s.Attribute("label", 4, true);
    const int bookChoice = s.Group(B::kChoice, 0, -1);
    const int groupChoice = s.Group(B::kChoice, 0, -1);
    s.Attributes(book, {version, title});
    s.Particles(book, {bookChoice});
    s.Particles(bookChoice, {item, meta, note, legacy, group});
    s.Attributes(item, {itemId, size, visible, name, old});
    s.Particles(meta, {author});
    s.Attributes(group, {label});
    s.Particles(group, {groupChoice});
    // Group lists itself, which is possible because its index already exists.
    s.Particles(groupChoice, {group, meta, item});
    s.Roots({book});
    return s;
}
