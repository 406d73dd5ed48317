// Writes a small "release" of the game as a player's copy and the patches that turn it into the
// English game, for the launcher's window test:
//
//   launcher_release RELEASE PATCHES GAME_EXE
//
// RELEASE gets QRX.EXE, QRXSYS.EXE, A.CHA and some data; PATCHES a patch per release file, the
// one for QRXSYS.EXE making it the bytes of GAME_EXE.

#include <cstdio>

#include "../launcher_fixture.h"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RELEASE PATCHES GAME_EXE\n", argv[0]);
        return 1;
    }
    const std::string program = file_bytes(argv[3]);
    if (program.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    launcher_fixture::write_release(argv[1]);
    launcher_fixture::write_patches(argv[2], program);
    return 0;
}
