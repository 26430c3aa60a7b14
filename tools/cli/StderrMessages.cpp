/*
 * Writes each message under a lock, flushes it at once and counts it; questions are accepted
 * unseen.
 */
#include "StderrMessages.h"

#include <cstdio>

void StderrMessages::show_message(const std::string& text, const std::string&, Icon) {
    std::lock_guard lock(m_mutex);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    ++m_shown;
}

bool StderrMessages::ask(const std::string&, const std::string&, Icon) {
    return true;
}
