#pragma once
// A message service that passes everything on to another one, except messages while it is muted.

#include "services/Services.h"

class MutableMessages : public MessageService {
public:
    explicit MutableMessages(MessageService& to) : m_to(to) {}
    void show_message(const std::string& text, const std::string& caption = {}, Icon icon = Icon::None) override {
        if (!m_muted)
            m_to.show_message(text, caption, icon);
    }
    bool ask(const std::string& text, const std::string& caption, Icon icon = Icon::Question) override {
        return m_to.ask(text, caption, icon);
    }

    // Mutes messages for its lifetime.
    class Mute {
    public:
        Mute(MutableMessages& messages, bool muted) : m_messages(messages), m_before(messages.m_muted) {
            messages.m_muted = muted;
        }
        ~Mute() { m_messages.m_muted = m_before; }
        Mute(const Mute&) = delete;
        Mute& operator=(const Mute&) = delete;

    private:
        MutableMessages& m_messages;
        bool m_before;
    };

private:
    MessageService& m_to;
    bool m_muted = false;
};
