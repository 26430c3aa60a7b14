#include "settings/SystemServices.h"

#include <chrono>
#include <cstdlib>
#include <thread>

void SleepPacer::pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// -1 reaches the shell as 255 on POSIX.
void ProcessExit::end_program(int code) { std::exit(code); }
