// Entry point: picks the demo named by the one argument; Ctrl-C ends it.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "DEV_Config.h"
#include "test.h"

// Only records the request: the demos stop at their next step, where writing
// the message and releasing the hardware are safe.
static void Handler(int signo)
{
    (void)signo;
    DEV_Request_Stop();
}

static void Usage(void)
{
    printf("please input OLED size and type! \r\n");
    printf("example: sudo ./main ostrel or sudo ./main ostrelbadapple \r\n");
}

int main(int argc, char *argv[])
{
    signal(SIGINT, Handler);

    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (argc != 2) {
        Usage();
        return 1;
    }
    printf("%s OLED Moudule\r\n", argv[1]);
    Demo_Poll();

    if (strcmp(argv[1], "ostrel") == 0)
        OLED_Ostrel_test();
    else if (strcmp(argv[1], "ostrelbadapple") == 0)
        OLED_Ostrel_bad_apple();
    else
        printf("error: can not find the OLED\r\n");
    // The demos only come back when their start-up failed; a Ctrl-C during
    // that start-up still ends the way the user asked.
    Demo_Poll();
    return 1;
}
