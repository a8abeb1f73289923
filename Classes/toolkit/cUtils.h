// Shared helpers of every screen: the text table and the current language, the walks that
// localise a loaded layout, fitting widgets to the visible area, wiring a screen's one touch
// handler to all of its buttons. Static, main thread only. (The game's millisecond clock is
// gamekit::System::currentTimeMillis.)
#pragma once

#include "engine/core/Types.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {
class Node;
}

class cUtils {
public:
    /// Language codes by language id: they name the translation attribute of the text table
    /// and end the names of localised pictures.
    static constexpr const char* LANGUAGE_NAME[2] = {"en", "vi"};

    // --- Text table "text/text.xml" ----------------------------------------------------------

    /// The translation of `id` in the current language (borrowed, valid for the rest of the
    /// process). The not-found mark (see isNotFound) when no element has the id or the element
    /// has no attribute for the language; an attribute that is present but empty is "".
    /// Loads the table on first use.
    static const char* getText(const char* id);
    /// Whether a result of getText is the not-found mark (an empty text that is in the table is
    /// not the mark).
    static bool isNotFound(const char* text) { return text == notFoundMark(); }
    /// Sets the current language; ids other than 0 and 1 are taken as 0. Saves and re-localises
    /// nothing.
    static void setLanguage(int language);
    static int getCurrentLanguage();
    /// "en" or "vi"; ids other than 0 and 1 give "en".
    static const char* getLanguageName(int language);
    /// Forgets the loaded table so that the next getText reads the file again (tests).
    static void unloadTextTable();

    /// Full walk (help pages): labels named "TXT..." get their translation (empty when missing),
    /// pictures named "[i]<name>" load "gfx/localize/img<name>_<language>.png".
    static void localizeScene(eng::Node* root);
    /// Light walk (every other screen): a bitmap-font label whose whole name is a table id gets
    /// the translation; a label with no entry keeps the text the layout gave it.
    static void setLocalize(eng::Node* root);

    // --- Fitting ----------------------------------------------------------------------------

    /// Moves a widget so that it keeps its distance to an edge or a centre line when the
    /// visible area differs from the design area. Horizontal: 4 left, 5 centre, 6 right;
    /// vertical: 1 top, 2 middle, 3 bottom; any other code leaves that coordinate.
    static void alignment(eng::Node* widget, int horizontal, int vertical, eng::Size visibleSize, eng::Size designSize);
    /// Scales a full-screen background (anchored at its centre) to cover the visible area and
    /// centres it.
    static void backgroundResize(eng::Node* widget, eng::Size visibleSize, eng::Size designSize);
    /// Enlarges a panel by the larger of the two scale factors; the panel is not moved.
    static void panelResize(eng::Node* widget, eng::Size visibleSize, eng::Size designSize);

    // --- Touch wiring -----------------------------------------------------------------------

    /// Attaches a copy of `handler` to every button under `root`, root included.
    static void registerTouchHandle(eng::Node* root, const eng::ui::Widget::TouchCallback& handler);

    /// "Characters left: 3" (the text "TXT_NAME_LEFT") for a field of `maxLength` characters
    /// holding `text`.
    static std::string charactersLeftText(std::string_view text, std::size_t maxLength);

private:
    static const char* notFoundMark();
};
