#pragma once
// The week the upload benchmarks send: every day full (99 tasks), written straight into a test
// schedule database.

#include <string>

inline constexpr int kBenchDays = 7;
inline constexpr int kBenchTasksPerDay = 99;

void fill_week(const std::string& path);
