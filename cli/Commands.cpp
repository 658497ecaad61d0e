#include "cli/Commands.h"

#include "cli/CaptureCommands.h"
#include "cli/FolderCommands.h"
#include "cli/KeepCommands.h"
#include "cli/LogCommands.h"
#include "cli/MountCommand.h"
#include "cli/SearchCommands.h"
#include "cli/ServiceCommands.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnel::cli {

namespace {

const char* const KUsage = QT_TRANSLATE_NOOP(
    "tarnel-history",
    "Usage: tarnel-history COMMAND [ARGUMENTS]\n\n"
    "Works on the revisions Tarnel keeps in the __history folders; the Control Center\n"
    "need not run.\n\n"
    "  log FILE [--date=FORM] [--json]    the working copy and its revisions\n"
    "  show FILE [REV]                    a revision's content on standard output\n"
    "  diff FILE [REV1 [REV2]]            what changed, as a unified diff\n"
    "  restore FILE REV [--to PATH]       put a revision back (or copy it to PATH)\n"
    "  restore FOLDER TIME                put a whole folder back as it was\n"
    "  at FOLDER TIME [--json]            the files of FOLDER as they were at TIME\n"
    "  changes FOLDER SINCE [UNTIL]       what was added, changed and deleted\n"
    "  deleted FOLDER                     files gone from FOLDER that have revisions\n"
    "  capture [-v] FOLDER...             keep a revision of every changed file now\n"
    "  pin FILE [REV] [--note TEXT]       keep a revision for ever, with a note\n"
    "  unpin FILE REV                     let thinning remove it again\n"
    "  du [--duplicates] FOLDER           how much history FOLDER keeps\n"
    "  mount FOLDER MOUNTPOINT            every moment and version as folders\n"
    "  grep PATTERN PATH...               every version whose text matches\n"
    "  watch [FOLDER...]                  capture at every write, with no window\n"
    "  status [--json]                    what the capture service watches and does\n\n"
    "REV is 0 (the working copy), a position in the log (1 is the newest revision),\n"
    "a revision name, its stamp (34B173CB), the start of its date and time\n"
    "(\"2026-12-10 04:14\"; the newest that matches), or its moment as log --date or\n"
    "the History View writes it.\n\n"
    "tarnel-history COMMAND --help tells more of one command.\n"
    "Exit status: 0 done, 1 the command failed, 2 the command line is wrong.\n");

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = [] {
        std::vector<TCommand> all;
        for (const std::vector<TCommand>* group :
             {&LogCommands(), &FolderCommands(), &CaptureCommands(), &KeepCommands(),
              &SearchCommands(), &MountCommands(), &ServiceCommands()})
            all.insert(all.end(), group->begin(), group->end());
        return all;
    }();
    return commands;
}

// Splits the words after the command into operands and options; "--" ends options.
void Parse(const TCommand& command, const std::vector<std::string>& words,
           std::vector<std::string>& operands,
           std::map<std::string, std::string, std::less<>>& options) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const auto known =
            std::find_if(command.Options.begin(), command.Options.end(),
                         [&name](const auto& option) { return option.first == name; });
        if (known == command.Options.end())
            throw EUsage(command.Name,
                         QCoreApplication::translate("tarnel-history", "unknown option %1")
                             .arg(QString::fromLocal8Bit(name.c_str())));
        if (equals != std::string::npos)
            options[name] = word.substr(equals + 1);
        // --color alone means always; other options with a value take the next word.
        else if (known->second && name != "--color") {
            if (++i == words.size())
                throw EUsage(command.Name,
                             QCoreApplication::translate("tarnel-history", "%1 needs a value")
                                 .arg(QString::fromLocal8Bit(name.c_str())));
            options[name] = words[i];
        } else
            options[name];
    }
    const int count = static_cast<int>(operands.size());
    if (count < command.MinOperands || (command.MaxOperands >= 0 && count > command.MaxOperands))
        throw EUsage(command.Name,
                     QCoreApplication::translate("tarnel-history", "wrong number of arguments"));
}

// Stops at "--", so a file named "-h" can still be given after it.
bool AsksForHelp(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

} // namespace

int RunHistoryCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(QCoreApplication::translate("tarnel-history", KUsage).toLocal8Bit().constData(),
                   stderr);
        return 2;
    }
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const TCommand& c) { return args[0] == c.Name; });
    try {
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "help" || args[0] == "--version") {
            if (args[0] == "--version")
                Write(std::string_view("tarnel-history " TARNEL_VERSION "\n"));
            else
                WriteText(QCoreApplication::translate("tarnel-history", KUsage));
            FinishOutput();
            return 0;
        }
        if (command == commands.end())
            throw EUsage({}, QCoreApplication::translate("tarnel-history", "unknown command %1")
                                 .arg(QString::fromLocal8Bit(args[0].c_str())));
        const std::vector<std::string> words(args.begin() + 1, args.end());
        if (AsksForHelp(words)) {
            WriteText(QCoreApplication::translate("tarnel-history", command->Usage));
            FinishOutput();
            return 0;
        }
        std::vector<std::string> operands;
        std::map<std::string, std::string, std::less<>> given;
        Parse(*command, words, operands, given);
        std::set<std::string, std::less<>> declared;
        for (const auto& [name, takesValue] : command->Options)
            declared.insert(name);
        const int status = command->Run(operands, TOptions(declared, given));
        FinishOutput();
        return status;
    } catch (const EUsage& error) {
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        const QString hint =
            error.Command.empty()
                ? QCoreApplication::translate("tarnel-history", "Try \"tarnel-history --help\".")
                : QCoreApplication::translate("tarnel-history", "Try \"tarnel-history %1 --help\".")
                      .arg(QString::fromStdString(error.Command));
        std::fprintf(stderr, "%s\n", hint.toLocal8Bit().constData());
        return 2;
    } catch (const EOutputError& error) {
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 1;
    }
}

} // namespace tarnel::cli
