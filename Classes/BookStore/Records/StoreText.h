// Texts and numbers of the store records. An absent text and an empty one
// differ: a book starts with empty texts so that it can be shown and
// compared at once, while a category, a shop or a site starts with every
// text absent until its parser sets it.
#pragma once

#include <optional>
#include <string>

using StoreText = std::optional<std::u16string>;
using StoreNumber = std::optional<double>;
