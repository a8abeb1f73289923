// The slide of a level in words and arrows.
#include "toolkit/cSlideSign.h"

#include "board/cBoard.h"

#include "engine/render/Sprite.h"

// Turns a rule number into a slide, and a slide into a text id or a small picture node. A caller
// takes the value from slideOf and passes it to the other two, which keep no state between calls.
// The conversion is a plain cast, so reordering either list of slides would silently show the
// wrong words and arrows.
cSlideSign::Slide cSlideSign::slideOf(int rule)
{
    // The board's own choice: the two lists name the same slides in the same order.
    return static_cast<Slide>(cBoard::slideOf(rule));
}

const char* cSlideSign::textId(Slide slide)
{
    switch (slide) {
    case Slide::None:
        return "TXT_SLIDE_NONE";
    case Slide::Right:
        return "TXT_SLIDE_RIGHT";
    case Slide::Left:
        return "TXT_SLIDE_LEFT";
    case Slide::Down:
        return "TXT_SLIDE_DOWN";
    case Slide::Up:
        return "TXT_SLIDE_UP";
    case Slide::ApartSideways:
        return "TXT_SLIDE_APART_SIDEWAYS";
    case Slide::InwardSideways:
        return "TXT_SLIDE_INWARD_SIDEWAYS";
    case Slide::ApartUpDown:
        return "TXT_SLIDE_APART_UP_DOWN";
    case Slide::InwardUpDown:
        return "TXT_SLIDE_INWARD_UP_DOWN";
    }
    // Reached only by a value outside the enumeration, which the unchecked cast in slideOf would
    // let through.
    return "TXT_SLIDE_NONE";
}

namespace {

/// One arrow picture, `length` long, pointing `degrees` clockwise from the right, at `at`.
void arrow(eng::Node& parent, eng::Vec2 at, float degrees, float length)
{
    eng::RefPtr<eng::Sprite> sprite = eng::Sprite::create(cSlideSign::ARROW_PICTURE);
    if (!sprite)
        return; // the log says why
    // One factor scales both axes, so the picture keeps its proportions: 120 pixels wide with
    // length 60 gives 0.5.
    sprite->setScale(length / sprite->getContentSize().width);
    sprite->setRotation(degrees);
    sprite->setPosition(at);
    parent.addChild(sprite);
}

} // namespace

eng::RefPtr<eng::Node> cSlideSign::createArrows(Slide slide, float size)
{
    eng::RefPtr<eng::Node> node = eng::Node::create();
    // For size 100 the centres lie 26 from the middle and each arrow is 50 long, so they span 1 to
    // 51 on either side and leave a small gap between them.
    const float half = size * 0.26f; // where each arrow of a split slide sits
    switch (slide) {
    case Slide::None:
        if (eng::RefPtr<eng::Sprite> stay = eng::Sprite::create(STAY_PICTURE)) {
            stay->setScale(size / stay->getContentSize().width);
            node->addChild(stay);
        }
        break;
    case Slide::Right:
        arrow(*node, {0, 0}, 0, size);
        break;
    case Slide::Left:
        arrow(*node, {0, 0}, 180, size);
        break;
    case Slide::Down:
        arrow(*node, {0, 0}, 90, size);
        break;
    case Slide::Up:
        arrow(*node, {0, 0}, -90, size);
        break;
    case Slide::ApartSideways:
        // The inward slide uses these same two places with the rotations exchanged.
        arrow(*node, {-half, 0}, 180, size / 2);
        arrow(*node, {half, 0}, 0, size / 2);
        break;
    case Slide::InwardSideways:
        arrow(*node, {-half, 0}, 0, size / 2);
        arrow(*node, {half, 0}, 180, size / 2);
        break;
    case Slide::ApartUpDown:
        // y grows upward, so the negative offset is the lower arrow.
        arrow(*node, {0, -half}, 90, size / 2);
        arrow(*node, {0, half}, -90, size / 2);
        break;
    case Slide::InwardUpDown:
        arrow(*node, {0, -half}, -90, size / 2);
        arrow(*node, {0, half}, 90, size / 2);
        break;
    }
    // Never null: if a picture fails to load, the node simply lacks it.
    return node;
}
