#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

// The newest revision that holds the file's current bytes; none when no revision does
// (or the file is gone).
std::optional<std::string> RevisionHolding(const std::string& file);

// Keeps the file's current content as a revision where none holds it yet, and pins the
// revision that does with the note; its path. EInOutError when either fails.
std::string PinCurrent(const std::string& file, std::string_view note);

// Pins, with the note, the revision holding the current bytes of every file in and
// below the folder that has one (one write for each history folder); how many.
// EInOutError at the first history folder whose pins cannot be written.
std::size_t PinCurrentVersions(const std::string& folder, std::string_view note);

} // namespace tarnel
