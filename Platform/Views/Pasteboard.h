// The shared string pasteboard: copy and paste within the process. Any
// thread.
#pragma once

#include <optional>
#include <string>

namespace pf {

class CPasteboard {
public:
    static CPasteboard& General();
    void SetString(std::u32string text);
    // None until something is copied.
    std::optional<std::u32string> String() const;
    // Grows with every change, so a reader can tell whether it changed.
    long ChangeCount() const;
};

} // namespace pf
