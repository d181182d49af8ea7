// The command-line mode: effect-limit run with arguments answers the
// requests given as arguments, read from files, or read from standard input,
// and ends.  Its parts live in namespace command_line; this entry point is
// global, for main.
#pragma once

/// Runs the command line `argv[0..argc-1]`; returns the exit status: 0 when
/// every request was answered (or for --help and --version), 1 when one was
/// not or the output could not be written, 2 for a usage error.
int run_command_line(int argc, char** argv);
