#include "console.h"

#include "DEV_Config.h"
#include "standard_output.h"

extern "C" {

void Console_Start(void)
{
    // A failed write stops the demo as Ctrl-C does.
    tool::start_output("main", DEV_Request_Stop);
}

int Console_Failed(void)
{
    return tool::output_failed();
}

} // extern "C"
