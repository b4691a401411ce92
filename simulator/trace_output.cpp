/*
 * Writes each call as a line to a stream opened at construction and stops writing once a failure
 * is recorded; exit closes the stream and leaves a null pointer, which turns later calls into
 * no-ops.
 */
#include "trace_output.h"

#include <cerrno>

#include "replacing_file.h"

namespace sim {

TraceFile::TraceFile(std::string path) : path_(std::move(path)), file_(files::open_stream(path_))
{
    check(file_ != nullptr);
}

TraceFile::~TraceFile()
{
    if (file_)
        fclose(file_);
}

void TraceFile::check(bool ok)
{
    if (!ok)
        failure_.report(path_, errno);
}

void TraceFile::call(std::string_view line)
{
    // After a failure the rest of the trace is gone anyway.
    if (file_ && !failure_.happened())
        check(fwrite(line.data(), 1, line.size(), file_) == line.size() && fputc('\n', file_) != EOF);
}

void TraceFile::close(const Moment &)
{
    if (file_ && !failure_.happened())
        check(fflush(file_) == 0);
}

void TraceFile::exit(const Moment &, bool)
{
    if (!file_)
        return;
    // Closing flushes what is still buffered, so a write error may show only here.
    const bool ok = fclose(file_) == 0;
    file_ = nullptr;
    if (!failure_.happened())
        check(ok);
}

} // namespace sim
