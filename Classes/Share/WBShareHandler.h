// Sharing a text selected in a book. Until a microblog service is
// connected, showSNSAction logs what would be shared: the book's title and
// the text.
//
// Main thread only.
#pragma once

#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class WBShareHandler {
public:
    static std::shared_ptr<WBShareHandler> init() { return std::make_shared<WBShareHandler>(); }

    // The reading screen, not owned.
    void setReadingViewController(std::weak_ptr<pf::CViewController> screen) { m_screen = std::move(screen); }
    std::shared_ptr<pf::CViewController> readingViewController() const { return m_screen.lock(); }
    void setBookTitle(std::u16string title) { m_bookTitle = std::move(title); }
    const std::u16string& bookTitle() const { return m_bookTitle; }
    // None when nothing was selected.
    void setSelectContent(std::optional<std::u16string> text) { m_selectContent = std::move(text); }
    const std::optional<std::u16string>& selectContent() const { return m_selectContent; }

    void showSNSAction();

private:
    std::weak_ptr<pf::CViewController> m_screen;
    std::u16string m_bookTitle;
    std::optional<std::u16string> m_selectContent;
};
