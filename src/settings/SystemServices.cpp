/*
 * Blocks the calling thread for at least the requested number of milliseconds.
 */
#include "settings/SystemServices.h"

#include <chrono>
#include <thread>

void SleepPacer::pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
