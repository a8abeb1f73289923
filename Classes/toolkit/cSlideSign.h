// How a level's tiles slide after each removed pair, in words and as an arrow picture: the level
// card at the start of a level and the pause menu show it. The same rule numbers as
// cBoard::slideOf (a campaign level, or a battle's rule number).
#pragma once

#include "engine/core/Node.h"

class cSlideSign {
public:
    static constexpr const char* ARROW_PICTURE = "slide_arrow.png"; ///< pointing right
    static constexpr const char* STAY_PICTURE = "slide_stay.png";

    enum class Slide {
        None, ///< the tiles stay where they are
        Right,
        Left,
        Down,
        Up,
        ApartSideways, ///< the left half to the left, the right half to the right
        InwardSideways, ///< both ends towards the middle columns
        ApartUpDown, ///< the lower half down, the upper half up
        InwardUpDown, ///< both halves towards the middle rows (battle rules only)
    };

    /// The slide of a rule number as the board applies it (level 1 never slides).
    static Slide slideOf(int rule);
    /// The text id that says it ("TXT_SLIDE_RIGHT").
    static const char* textId(Slide slide);
    /// The arrows of a slide, centred on the node's origin and `size` across: one arrow for a
    /// slide one way, two half as long for the halves, a disc for none.
    static eng::RefPtr<eng::Node> createArrows(Slide slide, float size);
};
