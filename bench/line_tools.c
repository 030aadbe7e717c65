/* The caller's and the floor's side of a line for the whole-process benchmarks, in C so that
 * neither end is the bottleneck. The line is standard input (and output) of this program.
 *
 *   line_tools echo               the floor: one thread echoing every byte straight back
 *   line_tools poll-echo          the same, waiting as the door must: in poll() on the line, an
 *                                 eventfd and a pipe, with a time-out, then reading what came
 *   line_tools drain -c N         reads N bytes as fast as possible
 *   line_tools drain MARKER       reads until MARKER has arrived
 *   line_tools keys N GAP_US door|plain
 *                                 types N keys, a letter and a back-space in turn, each timed
 *                                 until its whole echo is back (a door echoes a back-space as
 *                                 back-space, space, back-space; plain echoes it as it is)
 *   line_tools reply N            the floor of a screen: answers every byte read with N bytes
 *                                 in one write
 *   line_tools ask KEY -c N | ask KEY MARKER
 *                                 types KEY and reads until N bytes or MARKER have arrived
 *                                 (the line is standard input alone)
 *
 * drain prints "BYTES FIRST_NS LAST_NS" (CLOCK_MONOTONIC of the first byte and of the end);
 * keys prints one latency a line, in nanoseconds; ask prints "BYTES NS", the bytes read and the
 * time from the key to the last of them.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int echo(void) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(1, buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return 1;
            done += w;
        }
    }
}

static int poll_echo(void) {
    char buffer[4096];
    int wake = eventfd(0, EFD_NONBLOCK);
    int pipe_fds[2];
    if (wake < 0 || pipe2(pipe_fds, O_NONBLOCK) != 0) return 1;
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    for (;;) {
        struct pollfd fds[3] = {{pipe_fds[0], POLLIN, 0}, {wake, POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 3, 30000) <= 0) continue;
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(1, buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EAGAIN) {
                struct pollfd out = {1, POLLOUT, 0};
                poll(&out, 1, -1);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return 1;
            done += w;
        }
    }
}

static int reply(int argc, char** argv) {
    if (argc < 1) return 2;
    long n = atol(argv[0]);
    char* screen = malloc((size_t)n);
    for (long i = 0; i < n; ++i) screen[i] = i % 80 == 79 ? '\n' : 'x';
    char buffer[4096];
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        for (ssize_t k = 0; k < got; ++k)
            for (long done = 0; done < n;) {
                ssize_t w = write(1, screen + done, (size_t)(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return 1;
                done += w;
            }
    }
}

static long long drain_start = 0;

static int drain(int argc, char** argv) {
    static char buffer[1 << 20];
    long long count = -1;
    const char* marker = NULL;
    size_t mlen = 0;
    if (argc >= 2 && strcmp(argv[0], "-c") == 0)
        count = atoll(argv[1]);
    else if (argc >= 1 && strlen(argv[0]) > 0 && strlen(argv[0]) < 200)
        marker = argv[0], mlen = strlen(marker);
    else
        return 2;
    char tail[256] = {0};
    size_t tlen = 0;
    long long total = 0, first = 0;
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fprintf(stderr, "line_tools drain: line ended after %lld bytes\n", total);
            return 1;
        }
        if (first == 0) first = now_ns();
        total += n;
        if (count >= 0) {
            if (total >= count) break;
            continue;
        }
        /* The marker may straddle reads: search the last bytes of before with the new ones. */
        char joined[512];
        size_t head = (size_t)n < mlen ? (size_t)n : mlen;
        memcpy(joined, tail, tlen);
        memcpy(joined + tlen, buffer, head);
        if (memmem(joined, tlen + head, marker, mlen) || memmem(buffer, (size_t)n, marker, mlen))
            break;
        /* Keep the last mlen - 1 bytes read for the next search. */
        size_t keep = mlen - 1;
        if ((size_t)n >= keep) {
            memcpy(tail, buffer + n - keep, keep);
            tlen = keep;
        } else {
            memcpy(tail + tlen, buffer, (size_t)n);
            tlen += (size_t)n;
            if (tlen > keep) {
                memmove(tail, tail + tlen - keep, keep);
                tlen = keep;
            }
        }
    }
    if (drain_start != 0)
        printf("%lld %lld\n", total, now_ns() - drain_start);
    else
        printf("%lld %lld %lld\n", total, first, now_ns());
    return 0;
}

static int ask(int argc, char** argv) {
    if (argc < 2) return 2;
    size_t length = strlen(argv[0]);
    drain_start = now_ns();
    /* The line is standard input, read and written; standard output takes the figures. */
    if (write(0, argv[0], length) != (ssize_t)length) return 1;
    return drain(argc - 1, argv + 1);
}

static int read_exactly(const char* expected, size_t length) {
    char got[16];
    size_t have = 0;
    while (have < length) {
        ssize_t n = read(0, got + have, length - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1;
        have += (size_t)n;
    }
    if (memcmp(got, expected, length) != 0) {
        fprintf(stderr, "line_tools keys: echo %.*s is not the key's\n", (int)length, got);
        return 1;
    }
    return 0;
}

static int keys(int argc, char** argv) {
    if (argc < 3) return 2;
    long n = atol(argv[0]);
    long gap = atol(argv[1]);
    int door = strcmp(argv[2], "door") == 0;
    long long* samples = calloc((size_t)n, sizeof *samples);
    for (long i = 0; i < n; ++i) {
        const char* key = i % 2 == 0 ? "a" : "\b";
        const char* back = i % 2 == 0 ? "a" : door ? "\b \b" : "\b";
        long long start = now_ns();
        if (write(1, key, 1) != 1) return 1;
        if (read_exactly(back, strlen(back))) return 1;
        samples[i] = now_ns() - start;
        struct timespec pause = {0, gap * 1000};
        nanosleep(&pause, NULL);
    }
    for (long i = 0; i < n; ++i) fprintf(stderr, "%lld\n", samples[i]);
    free(samples);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "echo") == 0) return echo();
    if (argc >= 2 && strcmp(argv[1], "poll-echo") == 0) return poll_echo();
    if (argc >= 2 && strcmp(argv[1], "drain") == 0) return drain(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "keys") == 0) return keys(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "reply") == 0) return reply(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "ask") == 0) return ask(argc - 2, argv + 2);
    fprintf(stderr,
            "usage: line_tools echo | poll-echo | drain -c N | drain MARKER | "
            "keys N GAP_US door|plain | reply N | ask KEY -c N | ask KEY MARKER\n");
    return 2;
}
