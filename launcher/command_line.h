#pragma once
// The command line. Without options the program starts as it always has. --help and
// --version answer on stdout before anything else happens (no display is opened, so they work
// without one); anything else is refused with the usage on stderr and status 2.
//
// The options are one table; an option that takes a value is written "--name VALUE" or
// "--name=VALUE".

#include <string>
#include <vector>

#include "launcher/file_locations.h"

namespace launcher {

struct CommandLineOption {
    const char* name;       // long form, without the dashes
    char shortName;         // 0 when there is none
    const char* valueName;  // nullptr for an option without a value
    const char* help;
};

// Every option, in the order --help lists them.
const std::vector<CommandLineOption>& commandLineOptions();

struct ParsedOption {
    std::string name;
    std::string value;
};

struct CommandLine {
    std::vector<ParsedOption> options;  // in the order given
    std::string error;                  // set when the line was refused

    bool has(const char* name) const;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The help text: usage, options, and where this run keeps its files ("settings: PATH").
std::string helpText(const FileLocations& files);
// The usage and the options alone, for a refused command line.
std::string usageText();
std::string versionText();

// Answers --help, --version and a refused command line; the process's exit status then, or -1
// when the program is to start.
int answerCommandLine(const CommandLine& line, const FileLocations& files);

}  // namespace launcher
