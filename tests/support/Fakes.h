#pragma once
// Scripted stand-ins for the front end's services: they record every message, question and
// pause, and answer questions from a script.

#include "services/Services.h"

#include <deque>
#include <mutex>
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
