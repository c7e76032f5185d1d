/*
 * Parses both texts and walks the two trees in step from their root elements, stopping at the
 * first mismatch. Nodes are checked for kind, then name, attributes and children, or text. The
 * returned string doubles as the verdict: empty lets the walk go on, and a mismatch is passed up
 * unchanged with the element path where it was met.
 */
#include "support/common/XmlTextCompare.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace {

// Only the ends are cut, so inner runs of blanks still count. White space alone gives an empty
// string, which ChildrenOf relies on.
std::string Trimmed(const char* text)
{
    std::string s(text);
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::pair<std::string, std::string>> AttributesOf(const pugi::xml_node& node)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const pugi::xml_attribute& a : node.attributes())
        out.emplace_back(a.name(), a.value());
    // Sorted by name, then value, so that the written order cannot make two lists differ.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<pugi::xml_node> ChildrenOf(const pugi::xml_node& node)
{
    std::vector<pugi::xml_node> out;
    // Indentation and comments must be left out here, or they would shift the positions by which
    // Compare pairs the children.
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            out.push_back(child);
        else if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
                 !Trimmed(child.value()).empty())
            out.push_back(child);
    }
    return out;
}

std::string Compare(const pugi::xml_node& a, const pugi::xml_node& b, const std::string& path)
{
    if (a.type() != b.type())
        return path + ": node kinds differ";
    if (a.type() != pugi::node_element) {
        const std::string ta = Trimmed(a.value());
        const std::string tb = Trimmed(b.value());
        return ta == tb ? "" : path + ": text '" + ta + "' != '" + tb + "'";
    }
    const std::string here = path + "/" + a.name();
    if (std::string(a.name()) != b.name())
        return path + ": element " + a.name() + " != " + b.name();
    const auto attributesA = AttributesOf(a);
    const auto attributesB = AttributesOf(b);
    if (attributesA != attributesB) {
        std::string text = here + ": attributes differ:";
        for (const auto& [name, value] : attributesA)
            text += " " + name + "='" + value + "'";
        text += " vs";
        for (const auto& [name, value] : attributesB)
            text += " " + name + "='" + value + "'";
        return text;
    }
    const auto childrenA = ChildrenOf(a);
    const auto childrenB = ChildrenOf(b);
    // Pairs are compared before the counts: with 3 children against 2, a difference inside the
    // first two pairs is told first, and only otherwise "3 children != 2".
    const size_t common = std::min(childrenA.size(), childrenB.size());
    for (size_t i = 0; i < common; ++i)
        if (std::string difference = Compare(childrenA[i], childrenB[i], here); !difference.empty())
            return difference;
    if (childrenA.size() != childrenB.size())
        return here + ": " + std::to_string(childrenA.size()) + " children != " + std::to_string(childrenB.size());
    return "";
}

} // namespace

std::string XmlTextDifference(const std::string& expected, const std::string& actual)
{
    pugi::xml_document a;
    pugi::xml_document b;
    if (!a.load_string(expected.c_str()))
        return "expected text is not XML";
    if (!b.load_string(actual.c_str()))
        return "actual text is not XML: " + actual.substr(0, 200);
    const pugi::xml_node rootA = a.document_element();
    const pugi::xml_node rootB = b.document_element();
    return Compare(rootA, rootB, "");
}
