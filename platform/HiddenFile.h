#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// The file managers' convention for hidden entries: a name with a leading ".", or a
// line of the ".hidden" file in the entry's folder.

// The ".hidden" file of the folder open at dirFd (empty when there is none), and its
// lines without their line ends.
std::string ReadHiddenFile(int dirFd);
std::vector<std::string_view> HiddenLines(std::string_view text);

// True when the name is hidden by itself (a leading "."); ".hidden" lines are the listing's matter.
inline bool IsDotName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

// Adds a line with name to the ".hidden" file of the folder open at folderFd. Failures
// are ignored, as for an attribute.
void HideInFolder(int folderFd, const char* name);
// Takes that back where the ".hidden" file holds nothing else: the file goes.
void UnhideInFolder(int folderFd, const char* name);

} // namespace tarnel
