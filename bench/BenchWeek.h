#pragma once
// The week the upload benchmarks send: every day full (99 tasks, 06:01 to 07:39 in a power-on
// window from 06:00, without a finding of the check), written straight into a test
// schedule database; and the settings of a program directory around such a database.

#include <string>

inline constexpr int kBenchDays = 7;
inline constexpr int kBenchTasksPerDay = 99;

void fill_week(const std::string& path);
// A vestomark.ini in dir naming the test databases' password, as in a program directory.
void write_bench_settings(const std::string& dir);
