// The real library sets the BSC master's divider; every rate it reaches is
// one this board can run.
#include "bsc_clock.h"
#include "ostrel_board.h"

extern "C" const char *ostrel_board_i2c_clock_refusal(uint32_t hz)
{
    return bsc::clock_refusal(hz);
}
