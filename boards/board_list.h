// The boards this library may hold, each made by a function of its own
// directory. Which ones it does hold the build says (OSTREL_BOARDS_BUILT_IN,
// from the one list of boards in boards/CMakeLists.txt).
#pragma once

#include <memory>

#include "board_interface.h"

namespace ostrel::board {

std::unique_ptr<Board> make_sim_board();
std::unique_ptr<Board> make_bcm2835_board();
std::unique_ptr<Board> make_linux_board();

} // namespace ostrel::board
