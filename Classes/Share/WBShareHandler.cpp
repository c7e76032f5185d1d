#include "Classes/Share/WBShareHandler.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

void WBShareHandler::showSNSAction()
{
    // One line whatever the text holds: line breaks would split the log.
    std::string text = m_selectContent ? pf::ToUTF8(*m_selectContent) : std::string("(none)");
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    pf::Log(pf::ELogLevel::kInfo, "Share: [" + pf::ToUTF8(m_bookTitle) + "] " + text);
}
