// Fixture for tests on the fake kernel devices: skips, saying why, where the
// process cannot have them; otherwise hands out a fresh fake.
#pragma once

#include <gtest/gtest.h>

#include "fake_sys.h"

class FakeDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A forked child would lack the fake's server thread (whose buffers
        // would then look leaked); a child that runs the test anew has its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::string why_not;
        fake_ = fakes::FakeSys::instance(why_not);
        if (!fake_)
            GTEST_SKIP() << "no fake devices: " << why_not;
        fake_->reset();
    }

    fakes::FakeSys &fake() { return *fake_; }

private:
    fakes::FakeSys *fake_ = nullptr;
};
