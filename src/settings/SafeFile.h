#pragma once
// Replacing a whole small file so that a failure (a full disk, a killed process) never
// leaves it cut short: the new content goes to a temporary file in the same folder, is
// flushed to the disk and only then renamed over the old file.
#include <string>
#include <sys/types.h>

namespace settings {

// Writes bytes as the new content of path. An existing file keeps its mode (and, where
// permitted, its owner); a new one gets newMode. A link is followed: its target is
// replaced. False when anything failed (errno tells why); the old file is then as it was
// and nothing is left beside it.
bool ReplaceFile(const std::string& path, const std::string& bytes, mode_t newMode);

}  // namespace settings
