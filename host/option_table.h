// option_table.h: the command line of one command as a table of named rows, and the
// one parser that reads every command's arguments through its table.
//
// Conventions the parser keeps for every command:
//   --name VALUE and --name=VALUE are the same; a flag given a value is an error;
//   "--" ends the options (everything after it is an operand, "-x" too);
//   "-" alone is an operand (standard input or output);
//   --help and -h anywhere before "--" ask for the command's help.
// Adding an option is one row: its name, its value's name (null for a flag), its line of
// help, and the function that applies it to the command's options record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

template <typename Options>
struct OptionRow {
    const char* name;  // "--colors"
    const char* value; // "2|16|256|24" in the help; null: a flag without a value
    const char* help;  // one line
    // Applies the option (value is "" for a flag); returns "" or the complaint.
    std::string (*apply)(Options& options, const std::string& value);
};

// What a parse found besides the options applied.
struct ParsedArgs {
    std::vector<std::string> operands; // in order
    bool help = false;                 // --help or -h was given
    std::string complaint;             // the first usage error, "" when none
};

// Splits "--name=value" into name and value; false when arg has no '=' after "--x".
bool SplitLongOption(const std::string& arg, std::string& name, std::string& value);

// Parses args (in) against rows (in, count of them) into options (in/out) and the
// returned operands. Stops at the first complaint.
template <typename Options>
ParsedArgs ParseOptions(const std::vector<std::string>& args, const OptionRow<Options>* rows,
                        size_t count, Options& options) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size() && parsed.complaint.empty(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        std::string name = arg, value;
        const bool inlineValue = SplitLongOption(arg, name, value);
        const OptionRow<Options>* row = nullptr;
        for (size_t r = 0; r < count && row == nullptr; ++r) {
            row = name == rows[r].name ? &rows[r] : nullptr;
        }
        if (row == nullptr) {
            parsed.complaint = "unknown option '" + name + "'";
        } else if (row->value == nullptr && inlineValue) {
            parsed.complaint = name + " takes no value";
        } else if (row->value != nullptr && !inlineValue && i + 1 >= args.size()) {
            parsed.complaint = name + " needs a value (" + row->value + ")";
        } else {
            if (row->value != nullptr && !inlineValue) {
                value = args[++i];
            }
            parsed.complaint = row->apply(options, value);
        }
    }
    return parsed;
}

// The rows as help lines: "  --name VALUE   help", aligned.
template <typename Options>
std::string OptionHelp(const OptionRow<Options>* rows, size_t count) {
    std::string text;
    for (size_t r = 0; r < count; ++r) {
        std::string left = std::string("  ") + rows[r].name;
        if (rows[r].value != nullptr) {
            left += std::string(" ") + rows[r].value;
        }
        text += left;
        text += left.size() < 32 ? std::string(32 - left.size(), ' ') : "\n" + std::string(32, ' ');
        text += std::string(rows[r].help) + "\n";
    }
    return text;
}

} // namespace host
