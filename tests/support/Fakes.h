#pragma once
// Scripted stand-ins for the front end's services: they record every message, question and
// pause, and answer questions from a script. Beside them, the checks of a configuration problem:
// its exit code, and the one message shown for it.

#include "services/ConfigurationError.h"
#include "services/Services.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeMessages : public MessageService {
public:
    struct Entry {
        std::string text;
        std::string caption;
        Icon icon;
        bool question;
        bool answer;
    };
    void show_message(const std::string& text, const std::string& caption, Icon icon) override;
    bool ask(const std::string& text, const std::string& caption, Icon icon) override;

    // Answers for the next questions, in order; with none queued, questions get default_answer.
    void queue_answers(std::initializer_list<bool> answers);
    bool default_answer = true;
    // Runs with the text as each message or question is shown, on the thread that shows it, e.g.
    // to look at the window at that moment.
    std::function<void(const std::string&)> on_shown;

    std::vector<Entry> entries() const;
    std::vector<std::string> texts() const;
    bool contains(const std::string& text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::deque<bool> m_answers;
};

class FakePacer : public Pacer {
public:
    void pause_ms(int ms) override;
    std::vector<int> pauses() const;
    int total_ms() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_pauses;
};

// Runs f; the exit code when it raised a configuration problem, nothing when it returned. The
// problem's message is shown on `shown` as the window shows it, beside whatever f showed itself.
template <class F>
std::optional<int> exit_code_of(FakeMessages& shown, F&& f) {
    try {
        f();
    } catch (const ConfigurationError& e) {
        static_cast<MessageService&>(shown).show_message(e.text());
        return e.exit_code();
    }
    return std::nullopt;
}

// The one message a fatal path shows: its text, the application's name as caption, no icon.
void verify_one_message(const FakeMessages& messages, const std::string& text);
