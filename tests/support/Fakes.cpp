/*
 * Keeps the records behind one mutex per object, so the code under test may report from another
 * thread than the one that reads them. Readers get copies made under the lock, and contains(),
 * total_ms() and verify_one_message() work on such a copy after the lock is released. Messages and
 * questions share one list in call order.
 */
#include "Fakes.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

void FakeMessages::show_message(const std::string& text, const std::string& caption, Icon icon) {
    // The callback runs before the lock is taken: the mutex is not recursive, so a callback that
    // calls entries() would deadlock under it. At that moment the new entry is not recorded yet.
    if (on_shown)
        on_shown(text);
    std::lock_guard lock(m_mutex);
    m_entries.push_back({text, caption, icon, false, true});
}

bool FakeMessages::ask(const std::string& text, const std::string& caption, Icon icon) {
    if (on_shown)
        on_shown(text);
    std::lock_guard lock(m_mutex);
    bool answer = default_answer;
    if (!m_answers.empty()) {
        // A queued answer is used up by its question: after queue_answers({false}) the first
        // question gets false and the second gets default_answer.
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_entries.push_back({text, caption, icon, true, answer});
    return answer;
}

void FakeMessages::queue_answers(std::initializer_list<bool> answers) {
    std::lock_guard lock(m_mutex);
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<FakeMessages::Entry> FakeMessages::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> FakeMessages::texts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> t;
    for (const auto& e : m_entries)
        t.push_back(e.text);
    return t;
}

bool FakeMessages::contains(const std::string& text) const {
    const auto t = texts();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void FakeMessages::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_answers.clear();
}

void FakePacer::pause_ms(int ms) {
    std::lock_guard lock(m_mutex);
    m_pauses.push_back(ms);
}

std::vector<int> FakePacer::pauses() const {
    std::lock_guard lock(m_mutex);
    return m_pauses;
}

int FakePacer::total_ms() const {
    const auto p = pauses();
    return std::accumulate(p.begin(), p.end(), 0);
}

void FakePacer::clear() {
    std::lock_guard lock(m_mutex);
    m_pauses.clear();
}

void verify_one_message(const FakeMessages& messages, const std::string& text) {
    const auto entries = messages.entries();
    // A mismatch leaves this function at once, so entries[0] is not read from an empty list.
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text, text);
    QCOMPARE(entries[0].caption, std::string());
    QVERIFY(!entries[0].question);
}
