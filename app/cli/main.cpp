// The server's program, tarnivox-backup: the unattended command line alone,
// with no toolkit linked, for a machine that has no desktop.

#include "cli/Main.h"

int main(int argc, char** argv) { return cli::Main(cli::Arguments(argc, argv)); }
