/*
 * Standard output of main. Writes cut short by a signal are taken up again,
 * so a Ctrl-C while the output waits (a pipe that is read slowly) loses none
 * of it. A write that fails (a closed pipe, a full disk) is said once on
 * standard error and requests a stop, as Ctrl-C does; the demo then ends with
 * status 1.
 */
#ifndef OSTREL_EXAMPLES_CONSOLE_H
#define OSTREL_EXAMPLES_CONSOLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Puts the stream in place of stdout, buffered as stdout would be. Call it
 * before anything is written. Without memory for it stdout stays as it was. */
void Console_Start(void);

/* Flushes standard output; non-zero once a write to it has failed. */
int Console_Failed(void);

#ifdef __cplusplus
}
#endif

#endif
