#pragma once
// The real pacer and program exit, for the windows and the command line.

#include "services/Services.h"

class SleepPacer : public Pacer {
public:
    void pause_ms(int ms) override;
};

class ProcessExit : public ProgramExit {
public:
    [[noreturn]] void end_program(int code) override;
};
