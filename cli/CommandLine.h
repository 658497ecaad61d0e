#pragma once

#include <QString>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel::cli {

// What the user typed cannot be a command line of ours: status 2, and a hint at the
// command's help.
class EUsage : public std::runtime_error {
public:
    EUsage(const std::string& command, const QString& text)
        : std::runtime_error(text.toLocal8Bit().toStdString()), Command(command) {}
    std::string Command;
};

// The options one command line gave, read only by the names its command declares:
// reading one the table does not hold for the command is a fault of ours
// (std::logic_error), which every test of the command finds.
class TOptions {
public:
    TOptions(std::set<std::string, std::less<>> declared,
             std::map<std::string, std::string, std::less<>> given);

    // Whether the option was given.
    bool Has(std::string_view name) const;
    // Its value; none when it was not given.
    const std::string* Find(std::string_view name) const;

private:
    void Declared(std::string_view name) const;

    std::set<std::string, std::less<>> FDeclared;
    std::map<std::string, std::string, std::less<>> FGiven;
};

using TOperands = std::vector<std::string>;

// One command of tarnel-history: its usage, how many operands it takes and the options
// it declares (name, whether it takes a value), and what runs it.
struct TCommand {
    const char* Name;
    const char* Usage;
    int MinOperands;
    int MaxOperands; // -1 for any number
    std::vector<std::pair<std::string, bool>> Options;
    int (*Run)(const TOperands& operands, const TOptions& options);
};

} // namespace tarnel::cli
