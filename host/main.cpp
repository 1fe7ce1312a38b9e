/*
 * Hands the arguments and standard streams to RunCommand, whose result becomes the exit status.
 */
#include <iostream>

#include "Commands.h"

int main(int argc, char** argv) { return RunCommand(argc, argv, std::cout, std::cerr); }
