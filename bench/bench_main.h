// The benchmarks' main: Google Benchmark's console output, with the context line that says how the
// code measured was built.
//
// Debian 12 ships the benchmark library itself built without NDEBUG, so its stock context warns that
// "Library was built as DEBUG" whatever our build type. That warning is about the harness, not about
// the code measured; this main states the build type of the code measured instead (run the
// benchmarks from the Release preset, `cmake --preset bench`).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/command_line/imaging_start.h"

namespace lumiroll_bench {

class ContextReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override {
    std::FILE* out = stderr;
    std::fprintf(out, "%s\n", context.executable_name ? context.executable_name : "");
    std::fprintf(out, "Run on (%u cores, %.0f MHz); load average %s\n", std::thread::hardware_concurrency(),
                 context.cpu_info.cycles_per_second / 1e6, loadAverage().c_str());
#ifdef NDEBUG
    std::fprintf(out, "Code measured built with optimisation and without assertions (%s)\n", LUMIROLL_BUILD_TYPE);
#else
    std::fprintf(out, "***WARNING*** Code measured built with assertions (%s): timings may be affected\n",
                 LUMIROLL_BUILD_TYPE);
#endif
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    return true;
  }

 private:
  static std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
  }
};

}  // namespace lumiroll_bench

#define LUMIROLL_BENCHMARK_MAIN()                                     \
  int main(int argc, char** argv) {                                   \
    hosts::startImaging();                                            \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    lumiroll_bench::ContextReporter reporter;                         \
    benchmark::RunSpecifiedBenchmarks(&reporter);                     \
    benchmark::Shutdown();                                            \
    return 0;                                                         \
  }
