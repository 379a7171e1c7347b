// What every run of git gets, on either system.
#pragma once

#include <array>
#include <string_view>

namespace velmir::host {

// Variables that tie git to one repository, work tree or index, wherever
// it runs (a hook of git's own sets some): they are not passed on, so git
// finds each folder's repository from the folder itself, as it does for a
// submodule, instead of listing another repository's files as the
// folder's. The user's configuration (GIT_CONFIG_*) still counts.
inline constexpr std::array<std::string_view, 13> git_repository_variables{
    "GIT_DIR",          "GIT_WORK_TREE",           "GIT_IMPLICIT_WORK_TREE", "GIT_INDEX_FILE",
    "GIT_COMMON_DIR",   "GIT_OBJECT_DIRECTORY",    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_GRAFT_FILE",   "GIT_SHALLOW_FILE",        "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",       "GIT_INTERNAL_SUPER_PREFIX"};

// LC_ALL=C, so that git's messages can be read; GIT_OPTIONAL_LOCKS=0, so
// that git diff does not take the index's lock to refresh it while the
// user's own git may want it; GIT_NO_LAZY_FETCH=1, so that git diff in a
// partial clone fails on a missing object rather than fetching it with
// the remote's command that the checked repository names.
inline constexpr std::array<std::string_view, 3> git_environment_settings{"LC_ALL=C", "GIT_OPTIONAL_LOCKS=0",
                                                                          "GIT_NO_LAZY_FETCH=1"};

// Before git's command. A repository's own configuration may name a
// file-system monitor, a command that git runs whenever it looks at the
// work tree: checking a tree (an unpacked archive with its .git) must not
// run the tree's commands. The monitor only makes git faster, so the lists
// are the same without it.
inline constexpr std::array<std::string_view, 2> git_leading_options{"-c", "core.fsmonitor=false"};

}  // namespace velmir::host
