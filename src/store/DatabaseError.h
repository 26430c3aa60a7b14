#pragma once
#include <stdexcept>
#include <string>

// Raised by every failed operation of the schedule store. Callers catch it and show their own
// fixed message; the text is for developers and never holds the password.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
