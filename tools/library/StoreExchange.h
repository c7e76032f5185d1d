// What the front end's store commands share: one request of a store client
// run on the loop to its answer (the answer handed to the parse, as a
// store screen does), and a store text as one field of a printed line.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"

#include <functional>
#include <optional>
#include <string>

// A text on one line of a listing: TABs and line ends become blanks.
inline std::string StoreField(const StoreText& text)
{
    std::string field = text ? pf::ToUTF8(*text) : std::string();
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return field;
}

// Sends the request and runs the loop until its answer was read or it
// failed (the connection's own time-outs end a silent one). The failure's
// description, "nothing to send" when the request sent nothing, or none.
inline std::optional<std::string> RunStoreExchange(pf::CRunLoop& loop, BookStoreBaseProtocol& client,
                                                   const std::function<void()>& send,
                                                   const std::function<void(pf::CHttpRequest&)>& read)
{
    class Receiver final : public RequestSessionDelegate {
    public:
        explicit Receiver(const std::function<void(pf::CHttpRequest&)>& reader) : m_read(reader) {}
        bool done = false;
        std::optional<std::string> failure;
        uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
        void downloadDidFinish(pf::CHttpRequest& request) override
        {
            m_read(request);
            done = true;
        }
        void didFailWithError(NetConnection&, const pf::CHttpError& error) override
        {
            failure = error.description;
            done = true;
        }

    private:
        const std::function<void(pf::CHttpRequest&)>& m_read;
    } receiver(read);
    client.setDelegate(&receiver);
    const NetConnection* before = client.netSession();
    send();
    std::optional<std::string> failure;
    if (client.netSession() == before) {
        failure = "nothing to send";
    } else {
        loop.RunUntil([&] { return receiver.done; }, 1e9);
        failure = receiver.failure;
    }
    client.setDelegate(nullptr);
    return failure;
}
