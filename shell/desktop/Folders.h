// Where the desktop game keeps and finds its files: the player's data folder (progress and
// settings) and log folder after the XDG base directory rules, the check that a folder can be
// written, and the packaged resources found from the executable's own place or the install
// prefix, whatever the working folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace desktop {

/// Reads one environment variable; nullptr when unset.
using EnvReader = std::function<const char*(const char*)>;
/// The process environment.
EnvReader processEnv();

/// $XDG_DATA_HOME/kovalo, else $HOME/.local/share/kovalo. Relative XDG values are ignored, as
/// the XDG rules say. Empty when neither is usable (no HOME): never the working folder.
std::filesystem::path dataFolder(const EnvReader& env);
/// $XDG_STATE_HOME/kovalo, else $HOME/.local/state/kovalo; empty as above.
std::filesystem::path stateFolder(const EnvReader& env);

/// Creates `folder` when missing and proves it writable by creating and removing a small file
/// in it. Empty on success, else a sentence for the player naming the folder and the system's
/// reason ("Permission denied", "No space left on device").
std::string prepareWritableFolder(const std::filesystem::path& folder);

/// The running program's own file (/proc/self/exe); empty when unknown.
std::filesystem::path executablePath();

/// The places searched for a packaged folder `name` (for example "kovalo"), in order: beside
/// the executable (`exeDir`/`dataFromBin`/`name`, which is the build folder's share/ and an
/// installed prefix moved anywhere), then the prefix the program was built for
/// (`installDataDir`/`name`).
std::vector<std::filesystem::path> packagedFolderCandidates(const std::filesystem::path& exeDir,
    const std::filesystem::path& dataFromBin, const std::filesystem::path& installDataDir, const std::string& name);

/// The first candidate that holds `marker` (a file every complete copy has); empty when none.
std::filesystem::path findPackagedFolder(
    const std::vector<std::filesystem::path>& candidates, const std::string& marker);

} // namespace desktop
