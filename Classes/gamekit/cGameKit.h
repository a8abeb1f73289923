// The game's helper toolbox: widget setters by name, string helpers, random numbers, music and
// sound effects that honour the profile's switches, and the process-wide flags through which
// the screens and the application frame coordinate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Node;
namespace ui {
class Button;
}
} // namespace eng

namespace gamekit {

class cGameKit {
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

    // --- Widgets by name (depth-first search under root; a missing name does nothing) ----------
    /// Sets the text of the named bitmap-font label.
    static void setObjectBitmapText(eng::Node* root, std::string_view name, std::string_view text);
    /// The same with the number written in decimal.
    static void setObjectBitmapText(eng::Node* root, std::string_view name, int number);
    /// Shows or hides the named label.
    static void setObjectBitmapVisible(eng::Node* root, std::string_view name, bool visible);
    /// Shows or hides the named panel.
    static void setObjectLayoutVisible(eng::Node* root, std::string_view name, bool visible);
    /// Replaces a button's pictures; an empty pressed or disabled name keeps that picture.
    static void setTextureButton(
        eng::ui::Button* button, std::string_view normal, std::string_view pressed, std::string_view disabled);
    static void setTextureButton(eng::Node* root, std::string_view name, std::string_view normal,
        std::string_view pressed, std::string_view disabled);

    // --- Music and sound effects (the profile's switches are read at every call) -------------
    /// Starts `name` on the music channel unless it is the track already playing; a different
    /// track that is still playing (a jingle) is stopped first. Nothing at all with music off.
    static void playMusic(const std::string& name, bool loop);
    /// Stops the music channel (the track stays loaded; `release` is not used by the game).
    static void stopMusic(bool release = false);
    /// Plays an effect once; the audio player's handle, or -1 with sound effects off.
    static int playSound(const std::string& name);
    /// The click of every button.
    static void playSoundFeedback();
    /// The title track of a music number: 1..3 pick "sounds/musTitle<n>.wav", anything else
    /// "sounds/musTitle.wav".
    static const char* getTitleMusic(int track);
    /// What switching the music on does: the profile's music number moves to the next track
    /// (after 3 comes 0) and that title track starts, looping.
    static void playNextTitleMusic();
    /// The music switch as the pause menu, the options and the battle's panel have it: music on
    /// moves to the next title track, off stops it; the settings are saved.
    static void toggleMusic();
    /// The sound switch: on plays the coin sound as its confirmation, off is silent; the settings
    /// are saved.
    static void toggleSound();
    /// Shows the profile's switches on "btnMusic" and "btnSound" under `root`
    /// ("button_music.png" or "button_music_off.png", and the same for sound).
    static void setSoundButtons(eng::Node* root);
    /// The track playMusic last started ("" at start).
    static inline std::string sCurrentMusic;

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

} // namespace gamekit

// The flags are also reachable by their plain names, as the screens have always used them.
inline bool& bInGamePlay = gamekit::cGameKit::bInGamePlay;
inline bool& m_bShowIGM = gamekit::cGameKit::m_bShowIGM;
inline bool& bInActionPhase = gamekit::cGameKit::bInActionPhase;
