/*
 * Parses argv against one static table of options and answers the options that need no running
 * program. commandLineOptions builds that table on its first call. findLong and findShort look
 * names up in it, and optionsText lays it out for the help. parseCommandLine walks the arguments
 * in order and stops at the first problem, keeping what it had parsed. answerCommandLine turns the
 * result into an exit status: 2 for an error, 0 after help or version, -1 otherwise.
 */
#include "launcher/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources/clip_bank.h"

#ifndef SB_VERSION
// Used when the build defines no SB_VERSION; versionText joins it as an adjacent string literal,
// so it must stay a literal.
#define SB_VERSION "0"
#endif

namespace launcher {

namespace {

// An exact match on the long name; the pointer is into the static table and stays valid for the
// whole run.
const CommandLineOption* findLong(std::string_view name) {
    for (const auto& option : commandLineOptions())
        if (name == option.name) return &option;
    return nullptr;
}

const CommandLineOption* findShort(char name) {
    // Options whose shortName is 0 have no short form and are passed over.
    for (const auto& option : commandLineOptions())
        if (option.shortName && option.shortName == name) return &option;
    return nullptr;
}

// The left column is built first and then padded to the widest entry plus two spaces. "
// --toggle-window" is 19 characters, so after "-h, --help" (10) come 19 - 10 + 2 = 11 spaces.
// left[i] and commandLineOptions()[i] match because both follow the table's order.
std::string optionsText() {
    std::string text = "Options:\n";
    std::vector<std::string> left;
    for (const auto& option : commandLineOptions()) {
        std::string form = option.shortName ? std::string("-") + option.shortName + ", " : "    ";
        form += std::string("--") + option.name;
        if (option.valueName) form += std::string(" ") + option.valueName;
        left.push_back(form);
    }
    std::size_t width = 0;
    for (const auto& form : left) width = std::max(width, form.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        text += "  " + left[i] + std::string(width - left[i].size() + 2, ' ') +
                commandLineOptions()[i].help + "\n";
    }
    return text;
}

}  // namespace

const std::vector<CommandLineOption>& commandLineOptions() {
    using resources::clip_bank::kClipCount;
    // Static, so the pointer taken by c_str() stays valid as long as the table. It is declared
    // first, so it is built before the table that points into it.
    static const std::string playHelp = "the running copy plays clip button N (1-" +
                                        std::to_string(kClipCount) + "), as a click on it";
    static const std::vector<CommandLineOption> options = {
        {"help", 'h', nullptr, "show this help and exit"},
        {"version", 'V', nullptr, "show the version and exit"},
        {"play", 0, "N", playHelp.c_str()},
        {"stop", 0, nullptr, "the running copy stops the clip, as its stop button"},
        {"volume", 0, "P", "the running copy sets its volume slider to P (1-50)"},
        {"toggle-window", 0, nullptr, "the running copy hides or shows its window"},
    };
    return options;
}

// An exact name match; an option given more than once still counts once here.
bool CommandLine::has(const char* name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const ParsedOption& o) { return o.name == name; });
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // Each argument is a long option, optionally with "=VALUE", or a single-letter short option.
    // Anything else is refused: "-", "--" and grouped letters such as "-hV" are all unexpected
    // arguments. "--play=" counts as a value, an empty one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const CommandLineOption* option = nullptr;
        std::string value;
        bool hasValue = false;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            std::string_view name = arg.substr(2);
            const std::size_t eq = name.find('=');
            if (eq != std::string_view::npos) {
                value = std::string(name.substr(eq + 1));
                hasValue = true;
                name = name.substr(0, eq);
            }
            option = findLong(name);
        } else if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
            option = findShort(arg[1]);
        } else {
            line.error = "unexpected argument '" + std::string(arg) + "'";
            return line;
        }
        if (!option) {
            line.error = "unrecognized option '" + std::string(arg) + "'";
            return line;
        }
        // An option that needs a value and has no "=" takes the next argument whole, whatever it
        // looks like: "--volume 30" gives "30".
        if (option->valueName && !hasValue) {
            if (i + 1 >= argc) {
                line.error = "option '--" + std::string(option->name) + "' needs a value";
                return line;
            }
            value = argv[++i];
        } else if (!option->valueName && hasValue) {
            line.error = "option '--" + std::string(option->name) + "' takes no value";
            return line;
        }
        // The table's long name is stored even for a short form, so has("help") also finds "-h".
        line.options.push_back({option->name, value});
    }
    return line;
}

std::string usageText() {
    return std::string("Usage: ") + kProgramName + " [OPTION]\n" + optionsText();
}

// Adjacent literals join at compile time, so the version needs no runtime formatting.
std::string versionText() { return std::string(kProgramName) + " " SB_VERSION "\n"; }

std::string helpText(const FileLocations& files) {
    std::string text = usageText();
    text += std::string("\nA soundboard for live-stream hosts: ") +
            resources::clip_bank::kClipCountWords +
            " sound effects in one window, F1 to F12 "
            "as\nglobal hotkeys, a tray icon that hides and shows the window. Started again while "
            "it\nruns, it brings the running window to the front. --play, --stop, --volume and\n"
            "--toggle-window control the running copy (exit status 1 when none runs), for\n"
            "desktop shortcuts: the way to global keys on Wayland.\n\n";
    text += files.portable ? "Files beside the program (its folder can be written):\n"
                           : "Files (the program's folder cannot be written):\n";
    text += "  settings: " + files.settingsFile + "\n";
    text += "  audio library: " +
            (files.moduleFile.empty() ? std::string("built in, loaded from memory")
                                      : files.moduleFile) +
            "\n";
    text +=
        "\nEnvironment:\n"
        "  SOUNDBOARD_KEY_SOURCE  where F1-F12 and the stop key come from: x11, evdev (the\n"
        "                         input devices), portal (the desktop's global shortcuts) or\n"
        "                         none; unset: X11 in an X11 session, on Wayland evdev where\n"
        "                         the input devices can be read, else the portal, else XWayland\n";
    return text;
}

int answerCommandLine(const CommandLine& line, const FileLocations& files) {
    if (!line.error.empty()) {
        // The error, then the usage, on stderr, with status 2, the status for a refused line.
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, line.error.c_str(), usageText().c_str());
        return 2;
    }
    // The first of --help and --version given wins.
    for (const auto& option : line.options) {
        if (option.name == "help") {
            std::fputs(helpText(files).c_str(), stdout);
            return 0;
        }
        if (option.name == "version") {
            std::fputs(versionText().c_str(), stdout);
            return 0;
        }
    }
    // Neither help nor version was given: the caller goes on to the remote commands or the window.
    return -1;
}

}  // namespace launcher
