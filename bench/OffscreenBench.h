#pragma once
// The main of a benchmark of windows: the registered benchmarks run offscreen on one fixture of
// type T, made after the application object and gone before it.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

template <class T>
int run_offscreen_benchmarks(int argc, char** argv, T*& fixture) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    auto made = std::make_unique<T>();
    fixture = made.get();
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    made.reset();
    benchmark::Shutdown();
    return 0;
}
