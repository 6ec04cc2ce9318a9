// The encoder part of the main window's start-up: start the encoder control
// program from the encoder software's folder, wait until it is ready, clear
// earlier recordings from the work folder, link Advanced_table.Label11
// (ProductID, manual), DVD_KEL_main.Label1 (CommandIF, automatic) and
// DVD_KEL_main.Label13 (ErrorMes, automatic), and read the board model.
#pragma once
#include <string>

// The board model names by the ProductID digit.
extern const char* const BoardModelNames[10];

// Steps up to the ProductID item throw for the start-up trap (the program
// cannot be started, a recording cannot be deleted); from the link on a
// failing step is skipped.
void StartEncoderAndLinks();

// The program started at start-up still runs.
bool EncoderProgramRunning();
// One step of a wait for the program: true when it is ready for input (its
// link accepts) or has ended; otherwise false after `ms` real milliseconds.
bool EncoderProgramIdle(int ms);
// Ends the program: a termination request lets it complete its file; one still
// there after a bounded wait is killed.
void EndEncoderProgram();
// Tests: forget the program (ended by the caller).
void ForgetEncoderProgramForTests();
