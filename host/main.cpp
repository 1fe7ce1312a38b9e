#include <iostream>

#include "Commands.h"
#include "Signals.h"

int main(int argc, char** argv) {
    // Before anything else: a signal at any moment leaves no temporary file.
    InstallSignalHandlers();
    return RunCommand(argc, argv, std::cout, std::cerr);
}
