// Entry point: picks the demo named by the one argument; Ctrl-C ends it.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "DEV_Config.h"
#include "console.h"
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
    Console_Start();
    // Ctrl-C, and the way a service manager or a closed terminal stops a
    // program. Not restarted: a picture read waiting on a FIFO or a slow
    // disk is cut short, so that the stop is seen at once.
    struct sigaction stop = {};
    stop.sa_handler = Handler;
    sigemptyset(&stop.sa_mask);
    for (const int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signo, &stop, nullptr);
    // A closed standard output is seen as a failed write instead.
    signal(SIGPIPE, SIG_IGN);

    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        Usage();
        return Console_Failed() ? 1 : 0;
    }
    if (argc != 2) {
        Usage();
        return 1;
    }
    const bool demo = strcmp(argv[1], "ostrel") == 0 || strcmp(argv[1], "ostrelbadapple") == 0;
    if (demo && Demo_Configure() != 0)
        return 2;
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
