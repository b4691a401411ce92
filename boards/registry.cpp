// The board chosen at run time, among those built in.
#include "board_interface.h"
#include "board_list.h"

#include <cstdlib>

namespace ostrel::board {

namespace {

struct Entry {
    const char *name;
    std::unique_ptr<Board> (*make)();
};

// OSTREL_BOARD_<NAME> for each board built into this library.
constexpr Entry kBoards[] = {
#ifdef OSTREL_BOARD_SIM
    {"sim", make_sim_board},
#endif
#ifdef OSTREL_BOARD_BCM2835
    {"bcm2835", make_bcm2835_board},
#endif
#ifdef OSTREL_BOARD_LINUX
    {"linux", make_linux_board},
#endif
};

} // namespace

std::string built_in_boards()
{
    std::string names;
    // The comma goes before each name but the first, so two boards give "sim, linux".
    for (const Entry &e : kBoards)
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

const char *default_board()
{
    return OSTREL_DEFAULT_BOARD;
}

// An empty name falls back to OSTREL_BOARD, and that one, unset or empty, to default_board(). The
// text in why is written only when no entry matches.
std::unique_ptr<Board> open_board(std::string_view name, std::string &why)
{
    if (name.empty()) {
        const char *chosen = std::getenv("OSTREL_BOARD");
        name = chosen && *chosen ? chosen : default_board();
    }
    for (const Entry &e : kBoards)
        if (name == e.name)
            return e.make();
    why = "no board \"" + std::string(name) + "\" in this library (OSTREL_BOARD): the boards built in are " +
          built_in_boards();
    return nullptr;
}

// The first outcome is kept: a board is handed to later callers, and a recorded failure is
// repeated without another try, even if OSTREL_BOARD has changed since. The pointer is released
// from its owner, so no static destructor deletes the board at exit.
Board *process_board(std::string &why)
{
    static Board *board = nullptr;
    static std::string failure;
    if (!board && failure.empty())
        board = open_board({}, failure).release();
    if (!board)
        why = failure;
    return board;
}

} // namespace ostrel::board
