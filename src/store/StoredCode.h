#pragma once
// The stored text of a lookup code, for the store's own files: no other folder reads or writes it.
// Pure functions; safe from any thread.

#include "store/ScheduleTypes.h"

#include <string>

struct StoredCode {
    static ChoiceCode of(std::string text) { return ChoiceCode(std::move(text)); }
    static const std::string& text(const ChoiceCode& code) { return code.m_text; }
};
