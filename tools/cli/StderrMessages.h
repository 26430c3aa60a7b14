#pragma once
// The message service of the command line: every message the windows would show goes to
// standard error, one line each. Questions are answered OK without being shown: the command the
// operator typed is the confirmation.
// Threading: any thread; each message is written whole.

#include "services/Services.h"

#include <atomic>
#include <mutex>
#include <string>

class StderrMessages : public MessageService {
public:
    void show_message(const std::string& text, const std::string& caption = {}, Icon icon = Icon::None) override;
    bool ask(const std::string& text, const std::string& caption, Icon icon = Icon::Question) override;

    // Messages shown so far; an operation that shows one has something to report.
    int shown() const { return m_shown.load(); }

private:
    std::mutex m_mutex;
    std::atomic<int> m_shown{0};
};
