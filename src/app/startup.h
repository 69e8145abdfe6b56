// Start-up and exit of the program.
#pragma once

// The process entry: builds the application state, shows the main window, runs the
// message loop and releases everything in its fixed order. Returns the exit code.
int runProgram(int argc, char** argv);
