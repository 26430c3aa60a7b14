#pragma once
// The real pacer, for the windows and the command line.

#include "services/Services.h"

class SleepPacer : public Pacer {
public:
    void pause_ms(int ms) override;
};
