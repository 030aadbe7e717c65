// Terminal devices through the kernel's termios2 and modem-line requests. This file speaks
// the kernel's own termios (asm/termbits.h), so it must not see glibc's <termios.h>.
#include "platform/line/serial_device.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <asm/termios.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// Declared by hand because glibc's <sys/ioctl.h> defines structures such as winsize that
// <asm/termios.h> defines too.
extern "C" int ioctl(int fd, unsigned long request, ...);

// The header keeps the kernel's termios2 as plain bytes, and SerialDeviceSave copies the whole
// structure into them.
static_assert(sizeof(termios2) <= sizeof(SerialSavedState::termios));

namespace {

struct RateCode {
    int rate;
    unsigned code;
};

// The classic rate codes; a rate without one (2000, 14400) goes through BOTHER.
constexpr RateCode kRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},
    {150, B150},     {300, B300},     {600, B600},     {1200, B1200},
    {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

constexpr std::size_t kPathMax = 256;
char simPath[kPathMax];
// True only while simPath holds a complete path; simFd is then the descriptor last opened from
// that path, or -1 when there is none.
std::atomic<bool> simActive{false};
std::atomic<int> simFd{-1};
std::atomic<int> simInputs{0};
std::atomic<int> simOutputs{0};

// The kernel numbers the lines differently from the kLine bits: kLineRts is 0x02 but TIOCM_RTS is
// 0x004, so the values can't be passed through. Only outputs are translated, as inputs can't be
// set.
int ToKernelLines(int lines) {
    int k = 0;
    if (lines & kLineDtr) k |= TIOCM_DTR;
    if (lines & kLineRts) k |= TIOCM_RTS;
    return k;
}

int FromKernelLines(int k) {
    int lines = 0;
    if (k & TIOCM_DTR) lines |= kLineDtr;
    if (k & TIOCM_RTS) lines |= kLineRts;
    if (k & TIOCM_CTS) lines |= kLineCts;
    if (k & TIOCM_DSR) lines |= kLineDsr;
    if (k & TIOCM_RI) lines |= kLineRi;
    if (k & TIOCM_CD) lines |= kLineDcd;
    return lines;
}

bool IsSimulated(int fd) {
    return fd >= 0 && simFd.load() == fd;
}

}  // namespace

int SerialDeviceOpen(const char* path) {
    int fd;
    do {
        fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    termios2 t;
    // Reading the termios doubles as the test for a terminal: a plain file or a pipe refuses the
    // request.
    if (ioctl(fd, TCGETS2, &t) != 0) {
        close(fd);
        return -1;
    }
    // The paths are compared as text, so the same device opened under another name, such as a
    // symbolic link, does not get the simulated lines.
    if (simActive.load() && std::strncmp(path, simPath, kPathMax) == 0) simFd.store(fd);
    return fd;
}

void SerialDeviceClose(int fd) {
    if (fd < 0) return;
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) == 0 && (t.c_cflag & HUPCL)) {
        t.c_cflag &= ~HUPCL;
        ioctl(fd, TCSETS2, &t);
    }
    // Forgotten before the close, because the kernel may give the number to the next file opened,
    // which would then pass for the simulated device. The exchange leaves simFd alone when it
    // holds another descriptor.
    int expected = fd;
    simFd.compare_exchange_strong(expected, -1);
    close(fd);
}

bool SerialDeviceHasModemLines(int fd) {
    int lines;
    return SerialDeviceGetLines(fd, lines);
}

bool SerialDeviceSave(int fd, SerialSavedState& saved) {
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    std::memcpy(saved.termios, &t, sizeof t);
    saved.hasLines = SerialDeviceGetLines(fd, saved.lines);
    if (!saved.hasLines) saved.lines = 0;
    saved.valid = true;
    return true;
}

void SerialDeviceRestore(int fd, const SerialSavedState& saved) {
    if (fd < 0 || !saved.valid) return;
    termios2 t;
    std::memcpy(&t, saved.termios, sizeof t);
    // The saved settings may have had HUPCL set; put back as found, it would drop DTR at the last
    // close and hang up on the caller.
    t.c_cflag &= ~HUPCL;
    ioctl(fd, TCSETS2, &t);
    if (saved.hasLines) SerialDeviceWriteLines(fd, saved.lines);
}

bool SerialDeviceConfigure(int fd, const SerialLineSettings& s) {
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The fields set below are cleared first, since they are only ORed in. With the input rate
    // bits (CBAUD << IBSHIFT) at zero, the kernel uses the output rate for input too.
    t.c_cflag &=
        ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CREAD | CLOCAL;
    static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
    // Needs dataBits in 5-8, as the index is not checked: 5 picks kSizes[0] (CS5), 8 picks
    // kSizes[3] (CS8).
    t.c_cflag |= kSizes[s.dataBits - 5];
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    switch (s.parity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without it.
        case 3:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    // BOTHER makes the kernel take the rate from c_ospeed. A rate of 9600 finds B9600 in the
    // table; 14400 finds nothing and stays with BOTHER.
    unsigned code = BOTHER;
    for (const RateCode& r : kRates)
        if (r.rate == s.rate) code = r.code;
    t.c_cflag |= code;
    t.c_ispeed = t.c_ospeed = static_cast<unsigned>(s.rate);
    // A blocking read waits for at least one byte and has no timer; on a descriptor still
    // non-blocking from SerialDeviceOpen, a read returns at once.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &t) == 0;
}

int SerialDeviceRate(int fd) {
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    return static_cast<int>(t.c_ospeed);
}

bool SerialDeviceGetLines(int fd, int& lines) {
    if (IsSimulated(fd)) {
        // Both halves are already in kLine bits and share none, so they combine without
        // translation.
        lines = simInputs.load() | simOutputs.load();
        return true;
    }
    int k = 0;
    if (ioctl(fd, TIOCMGET, &k) != 0) return false;
    lines = FromKernelLines(k);
    return true;
}

void SerialDeviceSetLines(int fd, int which, bool on) {
    // Input bits are dropped, so a caller may pass a whole line state.
    which &= kLineDtr | kLineRts;
    if (IsSimulated(fd)) {
        if (on)
            simOutputs.fetch_or(which);
        else
            simOutputs.fetch_and(~which);
        return;
    }
    int k = ToKernelLines(which);
    // These requests change only the lines named in k and leave the other output as it is. The
    // result is not looked at, which makes the call do nothing on a device without modem lines.
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &k);
}

void SerialDeviceWriteLines(int fd, int lines) {
    SerialDeviceSetLines(fd, lines & (kLineDtr | kLineRts), true);
    SerialDeviceSetLines(fd, ~lines & (kLineDtr | kLineRts), false);
}

void SerialDeviceFlushInput(int fd) {
    ioctl(fd, TCFLSH, TCIFLUSH);
}

bool SerialDeviceIsPseudoTerminal(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;  // Unix 98 slaves, and the old BSD ones
}

void SerialDeviceSimulateLines(const char* path, int lines) {
    // Switched off before simPath changes and on again only after the path and lines are stored. A
    // descriptor already open loses its simulated lines; the path must be opened after this call
    // to get them.
    simActive.store(false);
    simFd.store(-1);
    std::strncpy(simPath, path, kPathMax - 1);
    simPath[kPathMax - 1] = '\0';
    simInputs.store(lines & (kLineCts | kLineDsr | kLineRi | kLineDcd));
    simOutputs.store(lines & (kLineDtr | kLineRts));
    if (path[0] != '\0') simActive.store(true);
}

void SerialDeviceSetSimulatedInputs(int inputs) {
    // Output bits are masked off, so a test can't overwrite what the driver set.
    simInputs.store(inputs & (kLineCts | kLineDsr | kLineRi | kLineDcd));
}

int SerialDeviceSimulatedOutputs() {
    return simOutputs.load();
}
