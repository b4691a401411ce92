// Every board call, one line each ("init 1", "fsel 8 out", "i2c-write 00 ae
// ack"): in a file, or kept in memory for tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "write_failure.h"

namespace sim {

class TraceFile : public Output {
public:
    explicit TraceFile(std::string path);
    ~TraceFile() override;
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    bool wants_calls() const override { return true; }
    void call(std::string_view line) override;
    void close(const Moment &) override;
    void exit(const Moment &, bool) override;

private:
    void check(bool ok);

    std::string path_;
    FILE *file_ = nullptr;
    WriteFailure failure_;
};

class TraceMemory : public Output {
public:
    bool wants_calls() const override { return true; }
    void call(std::string_view line) override { lines_.emplace_back(line); }
    const std::vector<std::string> &lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

} // namespace sim
