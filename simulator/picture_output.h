// Pictures of the glass as files: the snapshot, replaced by every picture
// that settles and at close and exit; and the frames, every settled picture
// numbered in a directory.
#pragma once

#include <cstdint>
#include <string>

#include "output.h"
#include "write_failure.h"

namespace sim {

class Snapshot : public Output {
public:
    // A PNG when path ends in .png, enlarged by scale; a PBM otherwise.
    Snapshot(std::string path, int scale) : path_(std::move(path)), scale_(scale) {}

    bool wants_pictures() const override { return true; }
    void picture(const Glass &glass, uint64_t) override { save(glass); }
    void close(const Moment &m) override { save(m.glass); }
    void exit(const Moment &m, bool changed) override
    {
        if (changed)
            save(m.glass);
    }

private:
    void save(const Glass &glass);

    std::string path_;
    int scale_;
    WriteFailure failure_;
};

class Frames : public Output {
public:
    // The directory is made when the first picture settles.
    explicit Frames(std::string dir) : dir_(std::move(dir)) {}

    bool wants_pictures() const override { return true; }
    // DIR/000001.pbm, DIR/000002.pbm, ...
    void picture(const Glass &glass, uint64_t) override;
    // Removes the pictures an earlier, longer run numbered beyond this one's
    // last (names as the board writes them only), so that DIR holds this run.
    void exit(const Moment &, bool) override;

private:
    std::string dir_;
    uint64_t count_ = 0;
    bool dir_ready_ = false;
    WriteFailure failure_;
};

} // namespace sim
