#pragma once

#include "capture/IgnoreRules.h"
#include "revstore/TreeWalk.h"

#include <string>
#include <vector>

namespace tarnel {

// The walk of a controlled tree under its ignore rules: each folder's ignore file is
// read, and no folder they ignore is entered.
class TRulesWalk : public TTreeWalk {
public:
    explicit TRulesWalk(TVisit visit);
    // Walks with the rules that apply above the folder (its own file is read).
    void Walk(int dirFd, std::string& path, const TIgnoreRules& above);
    // The rules for the entries of the folder being visited.
    const TIgnoreRules& Rules() const { return FRules.back(); }

private:
    void Listed(int dirFd, const TDirListing& listing) override;
    bool LeftOut(std::string_view folderName) const override;
    void Down(std::string_view name) override;
    void Up() override;

    std::vector<TIgnoreRules> FRules;
};

} // namespace tarnel
