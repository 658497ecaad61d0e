#include "cli/CommandLine.h"

#include <stdexcept>

namespace tarnel::cli {

TOptions::TOptions(std::set<std::string, std::less<>> declared,
                   std::map<std::string, std::string, std::less<>> given)
    : FDeclared(std::move(declared)), FGiven(std::move(given)) {}

void TOptions::Declared(std::string_view name) const {
    if (!FDeclared.contains(name))
        throw std::logic_error("the command reads " + std::string(name) +
                               ", which it does not declare");
}

bool TOptions::Has(std::string_view name) const {
    Declared(name);
    return FGiven.contains(name);
}

const std::string* TOptions::Find(std::string_view name) const {
    Declared(name);
    const auto found = FGiven.find(name);
    return found == FGiven.end() ? nullptr : &found->second;
}

} // namespace tarnel::cli
