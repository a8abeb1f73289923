// The game's helper toolbox: widget setters by name, string helpers, random numbers, music and
// sound effects that honour the profile's switches, and the process-wide flags through which
// the screens and the application frame coordinate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kdx {

class kdxUtils {
public:
    // --- Process-wide flags (main thread only; false at start) ---------------------------
    /// The campaign play scene is on screen.
    static inline bool bInGamePlay = false;
    /// The app came back from the background during a level: the play scene opens its pause
    /// menu (the battle scene its pause panel) on the next frame and clears the flag.
    static inline bool m_bShowIGM = false;
    /// A campaign or battle is being played; leaving the help pages then starts a campaign
    /// instead of returning to the options screen.
    static inline bool bInActionPhase = false;

    // --- Strings ----------------------------------------------------------------------------
    /// Pieces of `text` between `delimiter`s. Consecutive delimiters give empty pieces; a
    /// delimiter at the very end gives no empty last piece; an empty text gives no piece.
    static std::vector<std::string> split(std::string_view text, char delimiter);
    /// `text` with every occurrence of `search` replaced (searching goes on after the inserted
    /// replacement, so a replacement that contains `search` cannot loop). An empty `search`
    /// leaves the text unchanged.
    static std::string replace(std::string_view text, std::string_view search, std::string_view replacement);

    // --- Random numbers (the POSIX lrand48 generator) ----------------------------------------
    /// A random integer in 0..n inclusive (n >= 0).
    static int getRandom(int n);
    /// A random integer in a..b inclusive (a <= b).
    static int getRandom(int a, int b);
    /// Makes the next getRandom seed the generator again with the current second, as the first
    /// call of the process does (tests).
    static void reseedOnNextCall();
};

} // namespace kdx

// The flags are also reachable by their plain names, as the screens have always used them.
inline bool& bInGamePlay = kdx::kdxUtils::bInGamePlay;
inline bool& m_bShowIGM = kdx::kdxUtils::m_bShowIGM;
inline bool& bInActionPhase = kdx::kdxUtils::bInActionPhase;
