#pragma once

namespace tarnel {

// When the folder open at dirFd is in a git work tree, makes sure the repository's own
// exclude file (info/exclude in its git folder, which is never committed or shared)
// names the history folders and the ".hidden" files that keep them out of file
// managers, so that "git status" does not list them and "git clean -d" leaves them.
// A work tree is looked for up to the file system's edge, as git does; a linked work
// tree or a submodule (a ".git" file) is followed to its repository. Failing to read or
// write changes nothing: this is a courtesy, not part of keeping revisions.
void ExcludeHistoryFromGit(int dirFd);

} // namespace tarnel
