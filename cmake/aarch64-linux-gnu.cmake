# Cross-building for 64-bit ARM (a Raspberry Pi 3 or later, arm64 servers) on a Debian machine
# with Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64 libraries installed through
# multiarch (dpkg --add-architecture arm64; libtelnet-dev:arm64, zlib1g-dev:arm64,
# libgtest-dev:arm64). Test programs run under qemu-user: ctest and the test discovery start
# them through qemu-aarch64.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries, headers and packages of the target only; programs (gzip, python3) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs find the arm64 loader and libraries in the multiarch folders (libc6:arm64,
# libstdc++6:arm64). qemu's -L prefix is not used: with it, a forked child hangs (qemu 7.2).
# -d unimp logs what qemu does not emulate, on standard error: tests/CMakeLists.txt counts a test
# that met such a request as skipped. glibc is told not to register rseq, which qemu 7.2 does not
# know (glibc goes on without it; the log would name it for every program).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -d unimp -E GLIBC_TUNABLES=glibc.pthread.rseq=0)

# The cross driver looks for ld.lld among its own programs only; the host's lld links for every
# processor, and its folder is added to them (the door's link uses lld when it is there).
find_program(TOLVANES_HOST_LLD ld.lld)
if(TOLVANES_HOST_LLD)
    file(REAL_PATH ${TOLVANES_HOST_LLD} host_lld)
    get_filename_component(host_lld_dir ${host_lld} DIRECTORY)
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -B${host_lld_dir}/")
endif()
