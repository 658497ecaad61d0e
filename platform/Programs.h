#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// The programs of the suite, by the names they are installed under.
inline constexpr std::string_view KControlCenterProgram = "tarnel";
inline constexpr std::string_view KHistoryViewProgram = "tarnelview";
inline constexpr std::string_view KHistoryProgram = "tarnel-history";
inline constexpr std::string_view KCaptureProgram = "tarnel-capture";

// Where a program of the suite is, found from this program's own place, so that the
// programs of one installation (or one build tree) use each other: beside it, in
// ../libexec/tarnel, in the build tree's folder of that program, else on the PATH.
// Empty when it is nowhere.
std::string FindProgram(std::string_view name);
// The same from a given place of this program and a given PATH.
std::string FindProgramFrom(std::string_view name, std::string_view self,
                            std::string_view searchPath);

} // namespace tarnel
