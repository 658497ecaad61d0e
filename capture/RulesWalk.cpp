/*
 * Keeps a stack of ignore rules in step with the tree walk: going down pushes a folder's rules and
 * going up pops them, so the top belongs to the folder being visited.
 */
#include "capture/RulesWalk.h"

namespace tarnel {

TRulesWalk::TRulesWalk(TVisit visit) : TTreeWalk(std::move(visit)) {
    SetNoted(KIgnoreFileName);
}

void TRulesWalk::Walk(int dirFd, std::string& path, const TIgnoreRules& above) {
    // Gives Rules() a top before the first folder is listed.
    FRules.assign(1, above);
    TTreeWalk::Walk(dirFd, path);
}

// The rules of this folder's entries: those above and its own.
void TRulesWalk::Listed(int dirFd, const TDirListing& listing) {
    FRules.back() = FRules.back().With(listing.HasNoted() ? ReadIgnoreFile(dirFd) : nullptr);
}

bool TRulesWalk::LeftOut(std::string_view folderName) const {
    return Rules().Ignored(folderName, true);
}

void TRulesWalk::Down(std::string_view name) {
    FRules.push_back(Rules().Enter(name));
}

void TRulesWalk::Up() {
    FRules.pop_back();
}

} // namespace tarnel
