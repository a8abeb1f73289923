// Widgets and layouts: reading layout files, lookup by name, touch phases, swallowing, bars,
// labels, check boxes and scrolling, driven through the headless harness.
#include "engine/backend/headless/Harness.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

using namespace eng;
using namespace eng::ui;

/// A scene holding `root`, run by the harness.
Scene* show(Harness& h, RefPtr<Node> root)
{
    RefPtr<Scene> scene = Scene::create();
    scene->addChild(std::move(root));
    // Running the scene also draws its first frame, so a test can ask the renderer for quads
    // straight after show, without a step.
    h.runScene(scene);
    return h.scene();
}

/// Records every phase a widget reports.
struct Phases {
    std::vector<TouchEventType> seen;
    void attach(Widget* w)
    {
        // The listener holds a bare pointer to this recorder, so the recorder must stay at the
        // same address for as long as touches can reach the widget.
        w->addTouchEventListener([this](Widget*, TouchEventType t) { seen.push_back(t); });
    }
};

TEST(LayoutReader, BuildsTheDemoLayoutWithItsKindsAndProperties)
{
    Harness h;
    LogCapture log;
    RefPtr<Widget> root = LayoutReader::loadFile("demo/uiDemo.json");
    // A clean load logs nothing. Each captured line becomes a failure of its own with its text, so
    // a missing picture or font is named before the property checks run.
    for (const auto& line : log.lines())
        ADD_FAILURE() << line.second;
    ASSERT_TRUE(root);

    auto* title = findByName<TextBMFont>(root.get(), "bmlTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), "B\xE1\xBA\xA3ng x\xE1\xBA\xBFp h\xE1\xBA\xA1ng");
    EXPECT_EQ(title->getColor(), (Color3B{255, 230, 120}));
    EXPECT_GT(title->getContentSize().width, 100);

    auto* play = findByName<Button>(root.get(), "btnPlay");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->getContentSize(), Size(120, 48)); // the picture's size
    EXPECT_EQ(play->getTitleText(), "Play");
    EXPECT_TRUE(play->isTouchEnabled());
    EXPECT_EQ(play->getParent()->getName(), "pnControls");

    auto* bar = findByName<LoadingBar>(root.get(), "processBar");
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->getPercent(), 60);
    EXPECT_EQ(bar->getContentSize(), Size(400, 24)); // the layout's size wins over the picture's
    EXPECT_TRUE(findByName<CheckBox>(root.get(), "cbSound")->isSelected());
    EXPECT_TRUE(findByName<Layout>(root.get(), "pnControls")->isClippingEnabled());
    EXPECT_FLOAT_EQ(findByName<Widget>(root.get(), "bmlSound")->getScaleX(), 0.8f);
}

TEST(LayoutReader, MalformedOrMissingFilesGiveNoWidgetAndOneLine)
{
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kovalo-ui-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is closed and the text written out by the end of this
    // statement, before the harness reads the file. The closing brace right after the open bracket
    // stands at index 55, which is the offset expected below.
    std::ofstream(dir / "broken.json") << R"({"version": 1, "root": {"type": "Layout", "children": [}})";
    // Opening and closing the stream is enough to create a file of zero bytes.
    std::ofstream(dir / "empty.json");
    Harness::Options options;
    options.resources = dir;
    {
        // The harness reads its resources from the folder made above. It lives in this inner block
        // so that it is gone before the folder is removed.
        Harness h(options);
        struct Case {
            const char* file;
            const char* expected;
        } cases[] = {
            {"broken.json", "offset 55"},
            {"empty.json", "offset 0"},
            {"nothere.json", "cannot read"},
        };
        for (const Case& c : cases) {
            // A fresh capture for each file, so the count of one line below belongs to this file
            // alone.
            LogCapture log;
            EXPECT_FALSE(LayoutReader::loadFile(c.file)) << c.file;
            ASSERT_EQ(log.lines().size(), 1u) << c.file;
            EXPECT_NE(log.lines()[0].second.find(c.file), std::string::npos) << log.lines()[0].second;
            EXPECT_NE(log.lines()[0].second.find(c.expected), std::string::npos) << log.lines()[0].second;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(LayoutReader, AMissingPictureLeavesAnEmptyWidgetAndTheRestLoads)
{
    Harness h;
    LogCapture log;
    // Two widgets name the same missing picture and the third names one that exists. The button
    // also gives a size, which must hold although there is no picture to take it from.
    RefPtr<Widget> root = LayoutReader::loadFromString(R"({"version": 1, "root": {"type": "Layout", "name": "root",
        "children": [
          {"type": "ImageView", "name": "imgGone", "image": "demo/pictures/gone.png", "position": [10, 10]},
          {"type": "Button", "name": "btnGone", "normal": "demo/pictures/gone.png", "size": [50, 20]},
          {"type": "ImageView", "name": "imgHere", "image": "demo/pictures/sprite.png"}]}})",
        "test.json");
    ASSERT_TRUE(root);
    auto* gone = findByName<ImageView>(root.get(), "imgGone");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->getTexture(), nullptr);
    EXPECT_EQ(gone->getContentSize(), Size(0, 0));
    EXPECT_EQ(findByName<Button>(root.get(), "btnGone")->getContentSize(), Size(50, 20));
    EXPECT_NE(findByName<ImageView>(root.get(), "imgHere")->getTexture(), nullptr);
    EXPECT_EQ(log.count("gone.png"), 1); // one line for the path, not one per widget

    show(h, root); // drawing an empty widget is harmless
    EXPECT_TRUE(h.renderer().quadsOf("demo/pictures/gone.png").empty());
}

TEST(FindByName, SearchesDepthFirstInChildOrderThroughPlainNodes)
{
    // root ─ a ─ plain node ─ "x" (deep, first branch)
    //      └ "x" (shallow, second branch)
    RefPtr<Layout> root = Layout::create();
    root->setName("root");
    RefPtr<Widget> a = Widget::create();
    RefPtr<Node> plain = Node::create();
    plain->setName("x"); // not a widget: skipped by findByName, found by findNodeByName
    RefPtr<Widget> deep = Widget::create();
    deep->setName("x");
    RefPtr<Widget> shallow = Widget::create();
    shallow->setName("x");
    plain->addChild(deep);
    a->addChild(plain);
    root->addChild(a);
    root->addChild(shallow);

    // The first branch is searched to its end before the second, so the deeper widget wins over
    // the one directly under the root. The plain node on the way has the same name and is passed
    // through, not returned.
    EXPECT_EQ(findByName(root.get(), "x"), deep.get());
    EXPECT_EQ(findNodeByName(root.get(), "x"), plain.get());
    // The search starts with the node it is given, so a root can be found by its own name.
    EXPECT_EQ(findByName(root.get(), "root"), root.get());
    EXPECT_EQ(root->findByName("nothing"), nullptr);
    // A null root gives null, so the result of a failed load can be searched without a check
    // first.
    EXPECT_EQ(findByName(nullptr, "x"), nullptr);
}

class ButtonTest : public ::testing::Test {
protected:
    // The button is built and shown before each test body, and showing it draws a frame. With the
    // default centre anchor and a 120 x 48 picture it spans 60 either side of x 400 and 24 either
    // side of y 240; the tests pick their touch points from that box.
    ButtonTest()
    {
        button = Button::create(
            "demo/pictures/button.png", "demo/pictures/button_pressed.png", "demo/pictures/button_disabled.png");
        button->setPosition(400, 240); // covers 340..460 x 216..264
        phases.attach(button.get());
        show(h, button);
    }
    // Declared first, so it is constructed before the other members and destroyed after them: the
    // button's reference is dropped while the harness still exists.
    Harness h;
    RefPtr<Button> button;
    Phases phases;
};

TEST_F(ButtonTest, ReleasedInsideEndsAndShowsThePressedPictureWhileHeld)
{
    h.touchDown(400, 240);
    EXPECT_TRUE(button->isHighlighted());
    // No step comes between the touch and this look at the renderer, so the check relies on
    // touchDown drawing a frame itself.
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/button_pressed.png").size(), 1u);
    h.touchMove(450, 250); // still inside
    h.touchUp(450, 250);
    EXPECT_EQ(phases.seen, (std::vector{TouchEventType::Began, TouchEventType::Moved, TouchEventType::Ended}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/button.png").size(), 1u);
}

TEST_F(ButtonTest, ReleasedOutsideIsCancelledNotEnded)
{
    h.touchDown(400, 240);
    // x 600 is past the right edge at 460. The widget keeps getting the touch after the finger has
    // left it, which is why a Moved is expected and the release can be told as Canceled.
    h.touchMove(600, 240);
    EXPECT_FALSE(button->isHighlighted()); // dragged off: normal picture again
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/button.png").size(), 1u);
    h.touchUp(600, 240);
    EXPECT_EQ(phases.seen, (std::vector{TouchEventType::Began, TouchEventType::Moved, TouchEventType::Canceled}));

    // Dragging off and back on still counts as a release inside.
    phases.seen.clear();
    h.touchDown(400, 240);
    h.touchMove(600, 240);
    h.touchMove(401, 241);
    h.touchUp(401, 241);
    // Only the last phase matters here: where the finger is at release decides between Ended and
    // Canceled, not where it has been.
    EXPECT_EQ(phases.seen.back(), TouchEventType::Ended);
}

TEST_F(ButtonTest, DisabledOrHiddenTakesNoTouchAndDisabledShowsItsPicture)
{
    button->setEnabled(false);
    h.touch(400, 240);
    EXPECT_TRUE(phases.seen.empty());
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/button_disabled.png").size(), 1u);

    // Enabled again before it is hidden, so that hiding alone must account for the missing touch.
    button->setEnabled(true);
    button->setVisible(false);
    h.touch(400, 240);
    EXPECT_TRUE(phases.seen.empty());
    EXPECT_FALSE(h.tap("")); // nothing of that name

    button->setVisible(true);
    // 340, 216 is the lowest x and y of the box, so the edges count as inside.
    h.touch(340, 216); // the corner belongs to the button
    EXPECT_EQ(phases.seen.back(), TouchEventType::Ended);
}

TEST(ButtonSwallow, TheFrontButtonTakesTheTouchUnlessItLetsItThrough)
{
    Harness h;
    RefPtr<Layout> root = Layout::create();
    RefPtr<Button> back = Button::create("demo/pictures/button.png");
    RefPtr<Button> front = Button::create("demo/pictures/button.png");
    back->setPosition(400, 240);
    front->setPosition(430, 240); // overlaps 370..460
    // The second argument is the z order. The higher one is in front and is offered the touch
    // first.
    root->addChild(back, 0);
    root->addChild(front, 1);
    Phases backPhases, frontPhases;
    backPhases.attach(back.get());
    frontPhases.attach(front.get());
    show(h, root);

    // The front button spans 370..490 and the back one 340..460, so 420 lies on both while 350
    // below lies on the back one only.
    h.touch(420, 240);
    EXPECT_EQ(frontPhases.seen, (std::vector{TouchEventType::Began, TouchEventType::Ended}));
    EXPECT_TRUE(backPhases.seen.empty());

    h.touch(350, 240); // only the back one is there
    EXPECT_EQ(backPhases.seen, (std::vector{TouchEventType::Began, TouchEventType::Ended}));

    // Only the back recorder is emptied, because only it is compared again; the front one goes on
    // adding to its list.
    backPhases.seen.clear();
    front->setSwallowTouches(false);
    h.touch(420, 240);
    EXPECT_EQ(backPhases.seen, (std::vector{TouchEventType::Began, TouchEventType::Ended}));
}

TEST(LoadingBar, DrawsThePercentOfItsWidthFromTheChosenSide)
{
    Harness h;
    RefPtr<LoadingBar> bar = LoadingBar::create("demo/pictures/bar.png", 25); // 200 x 20 picture
    bar->setAnchorPoint({0, 0});
    bar->setPosition(100, 50);
    bar->setContentSize({400, 20});
    show(h, bar);

    // Worked for 25%: the bar is 400 wide on screen and its picture 200, so 100 units are drawn
    // from 50 picture pixels. From the left both start at 0 in the bar. From the right the bar
    // part starts at 100 + 400 - 100 = 400 and the picture part at 200 - 50 = 150, so the picture
    // is uncovered, not squeezed.
    struct Case {
        float percent;
        LoadingBar::Direction direction;
        float destX, destW, srcX, srcW;
    } cases[] = {
        {25, LoadingBar::Direction::Left, 100, 100, 0, 50},
        {25, LoadingBar::Direction::Right, 400, 100, 150, 50},
        {100, LoadingBar::Direction::Left, 100, 400, 0, 200},
        {250, LoadingBar::Direction::Left, 100, 400, 0, 200}, // clamped
        {12.5f, LoadingBar::Direction::Left, 100, 50, 0, 25},
    };
    for (const Case& c : cases) {
        bar->setPercent(c.percent);
        bar->setDirection(c.direction);
        // The setters only change the bar; a new frame must be drawn before the renderer's record
        // shows it.
        h.step();
        auto quads = h.renderer().quadsOf("demo/pictures/bar.png");
        ASSERT_EQ(quads.size(), 1u) << c.percent;
        EXPECT_FLOAT_EQ(quads[0].rect.minX(), c.destX) << c.percent;
        EXPECT_FLOAT_EQ(quads[0].rect.size.width, c.destW) << c.percent;
        EXPECT_FLOAT_EQ(quads[0].source.origin.x, c.srcX) << c.percent;
        EXPECT_FLOAT_EQ(quads[0].source.size.width, c.srcW) << c.percent;
    }
    // At zero no quad is issued at all, not one of zero width.
    bar->setPercent(0);
    h.step();
    EXPECT_TRUE(h.renderer().quadsOf("demo/pictures/bar.png").empty());
}

TEST(TextBMFont, DrawsOneTintedQuadPerVisibleGlyphAndSkipsMissingOnes)
{
    Harness h;
    // Must exist before the label is made and drawn, or the lines about missing glyphs and the
    // missing font, counted at the end, could go by unrecorded.
    LogCapture log;
    RefPtr<TextBMFont> label
        = TextBMFont::create("B\xE1\xBA\xA3ng \xE2\x98\x83", "demo/fonts/demo.fnt"); // snowman: no glyph
    label->setPosition(400, 240);
    label->setColor({0, 255, 0});
    show(h, label);
    auto quads = h.renderer().quadsOf("demo/fonts/demo_0.png");
    ASSERT_EQ(quads.size(), 4u); // B ả n g; the space and the snowman draw nothing
    for (const auto& q : quads)
        EXPECT_EQ(q.color, (Color4B{0, 255, 0, 255}));
    // Glyphs run left to right and the label is centred on its position.
    EXPECT_LT(quads[0].rect.minX(), quads[3].rect.minX());
    const Rect box = label->getWorldBoundingBox();
    EXPECT_NEAR(box.midX(), 400, 0.01);
    EXPECT_GE(quads[0].rect.minX(), box.minX());

    label->setString("");
    h.step();
    EXPECT_TRUE(h.renderer().quadsOf("demo/fonts/demo_0.png").empty());

    // A label whose font is missing is empty, not a failure.
    RefPtr<TextBMFont> broken = TextBMFont::create("abc", "demo/fonts/none.fnt");
    // The string is kept even though nothing can be drawn from it, so code reading the label back
    // still gets its text.
    EXPECT_EQ(broken->getString(), "abc");
    EXPECT_EQ(broken->getContentSize(), Size(0, 0));
    EXPECT_EQ(log.count("none.fnt"), 1);
    EXPECT_EQ(log.count("lacks glyphs"), 1); // once per font, not per label or frame
}

TEST(Text, RendersVietnameseThroughTheSystemFont)
{
    Harness h;
    RefPtr<Text> plain = Text::create("Bang xep hang", "", 30);
    RefPtr<Text> marked = Text::create("B\xE1\xBA\xA3ng x\xE1\xBA\xBFp h\xE1\xBA\xA1ng", "", 30);
    ASSERT_TRUE(plain->getTexture());
    ASSERT_TRUE(marked->getTexture());
    EXPECT_GT(marked->getContentSize().width, 100);
    // The marks add ink above and below the plain letters: the two renderings differ in the
    // rows above the "a" of "Bang".
    auto inkInRow = [](Texture* t, int y) {
        int n = 0;
        for (int x = 0; x < t->getWidth(); ++x)
            n += t->pixel(x, y).a > 0;
        return n;
    };
    int plainInk = 0, markedInk = 0;
    // One row index, bounded by the plain picture's height, serves both pictures. The totals over
    // all these rows are compared, not single rows, so the check does not depend on where exactly
    // the marks fall.
    for (int y = 0; y < plain->getTexture()->getHeight(); ++y) {
        plainInk += inkInRow(plain->getTexture(), y);
        markedInk += inkInRow(marked->getTexture(), y);
    }
    EXPECT_GT(markedInk, plainInk);

    marked->setColor({255, 0, 0});
    show(h, marked);
    auto calls = h.renderer().calls();
    ASSERT_FALSE(calls.empty());
    // The label is the only thing in the scene, so the last recorded call is its own. The colour
    // set on the label arrives as the tint of that call.
    EXPECT_EQ(calls.back().color, (Color4B{255, 0, 0, 255}));
    plain->setString("");
    EXPECT_EQ(plain->getTexture(), nullptr);
}

TEST(CheckBox, ATapTogglesAndReportsTheNewState)
{
    Harness h;
    RefPtr<CheckBox> box = CheckBox::create("demo/pictures/box.png", "demo/pictures/tick.png");
    box->setName("cb");
    box->setPosition(100, 100);
    std::vector<CheckBoxEventType> events;
    box->addEventListener([&](CheckBox*, CheckBoxEventType t) { events.push_back(t); });
    show(h, box);
    EXPECT_TRUE(h.renderer().quadsOf("demo/pictures/tick.png").empty());
    ASSERT_TRUE(h.tap("cb"));
    // Draws the toggled state, so that the tick can be looked for in the new frame.
    h.step();
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/tick.png").size(), 1u);
    h.tap("cb");
    EXPECT_EQ(events, (std::vector{CheckBoxEventType::Selected, CheckBoxEventType::Unselected}));
    box->setSelected(true); // by code: no event
    h.touchDown(100, 100);
    h.touchUp(300, 300); // released outside: no change
    EXPECT_TRUE(box->isSelected());
    // Still the two events of the taps: neither setSelected nor the release outside has added one.
    EXPECT_EQ(events.size(), 2u);
}

class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest()
    {
        view = ScrollView::create();
        view->setPosition(100, 100);
        view->setContentSize({200, 100});
        // The content is 1000 high in a view of 100, so the container's y runs from 100 - 1000 =
        // -900, showing the top, to 0, showing the bottom. The positions in the tests below follow
        // from this.
        view->setInnerContainerSize({200, 1000});
        top = Button::create("demo/pictures/button.png");
        top->setName("btnTop");
        top->setPosition(100, 970); // near the top of the content
        view->addChild(top, 10, "btnTop");
        bottom = Button::create("demo/pictures/button.png");
        bottom->setName("btnBottom");
        bottom->setPosition(100, 30);
        view->addChild(bottom);
        show(h, view);
    }
    Harness h;
    RefPtr<ScrollView> view;
    RefPtr<Button> top, bottom;
};

TEST_F(ScrollViewTest, StartsAtTheTopAndJumps)
{
    view->jumpToTop();
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), -900);
    EXPECT_EQ(view->getChildByName("btnTop"), top.get()); // children live in the inner container
    // At the top the button's centre is at 100 - 900 + 970 = 170, inside the view's 100..200. The
    // bottom button is at 100 - 900 + 30 = -770, so a tap by name must fail for it.
    EXPECT_TRUE(h.tap("btnTop"));
    EXPECT_FALSE(h.tap("btnBottom")); // clipped away
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), 0);
    view->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), -450);
}

TEST_F(ScrollViewTest, APlainNodePointerReachesTheSameChildren)
{
    // List code often holds the view as a Node* (found by name in a layout): adding, finding
    // and clearing lines through it must act on the scrolled content, not on the view's parts.
    Node* asNode = view.get();
    EXPECT_EQ(asNode->getChildByName("btnTop"), top.get());
    auto line = Node::create();
    asNode->addChild(line, 0, 77);
    // The view hands the child on to its container, so a child's parent is not the node it was
    // added to.
    EXPECT_EQ(line->getParent(), view->getInnerContainer());
    EXPECT_EQ(asNode->getChildByTag(77), line.get());
    EXPECT_TRUE(asNode->removeChildByTag(77));
    asNode->removeAllChildren();
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(view->getInnerContainer()->getParent(), view.get()); // the container itself stays
}

TEST_F(ScrollViewTest, DragMovesTheContentWithTheFingerWithinItsBounds)
{
    view->jumpToTop();
    h.touchDown(110, 150); // on the view, beside the buttons
    // The finger goes up by 30 and the content with it: -900 + 30 = -870.
    h.touchMove(110, 180);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), -870);
    EXPECT_FLOAT_EQ(view->getScrolledFromTop(), 30);
    // 60 down from there would be -930, which is beyond the top, so the position stops at -900.
    h.touchMove(110, 120); // back down past the top: clamped
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), -900);
    h.touchMove(110, 5000);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), 0);
    h.touchUp(110, 5000);
    h.drag(110, 190, 110, 110); // and back down by 80
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getPositionY(), -80);
    // Undoes the 80 of the drag before it, bringing the content back to its bottom end. There the
    // bottom button's centre is at y 130, in view for the tap that closes the test.
    h.drag(110, 110, 110, 190);

    // Only the inside of the view is drawn: the clip rectangle is the view's.
    h.step();
    bool clipped = false;
    for (const auto& c : h.renderer().calls())
        clipped |= c.kind == RecordingRenderer::Call::Kind::PushClip && c.rect == Rect(100, 100, 200, 100);
    EXPECT_TRUE(clipped);
    EXPECT_TRUE(h.tap("btnBottom"));
}

TEST(UiHelpers, SetTextVisibilityAndPicturesByName)
{
    Harness h;
    RefPtr<Widget> root = LayoutReader::loadFile("demo/uiDemo.json");
    ASSERT_TRUE(root);
    // The same helper serves bitmap labels, system font labels and button titles. It returns false
    // both for a widget without text, such as the picture, and for a name that is not found.
    EXPECT_TRUE(setText(root.get(), "bmlPercent", "75%"));
    EXPECT_EQ(findByName<TextBMFont>(root.get(), "bmlPercent")->getString(), "75%");
    EXPECT_TRUE(setText(root.get(), "txtTitle", "Xin ch\xC3\xA0o"));
    EXPECT_EQ(findByName<Text>(root.get(), "txtTitle")->getString(), "Xin ch\xC3\xA0o");
    EXPECT_TRUE(setText(root.get(), "btnPlay", "Go"));
    EXPECT_EQ(findByName<Button>(root.get(), "btnPlay")->getTitleText(), "Go");
    EXPECT_FALSE(setText(root.get(), "imgSprite", "x"));
    EXPECT_FALSE(setText(root.get(), "nothing", "x"));

    EXPECT_TRUE(setVisible(root.get(), "pnControls", false));
    EXPECT_FALSE(findByName(root.get(), "pnControls")->isVisible());
    EXPECT_FALSE(setVisible(root.get(), "nothing", false));

    EXPECT_TRUE(setPicture(root.get(), "imgSprite", "demo/pictures/star.png"));
    // The picture's own size, 16 x 16, replaces the size the widget had before.
    EXPECT_EQ(findByName<ImageView>(root.get(), "imgSprite")->getContentSize(), Size(16, 16));
    EXPECT_TRUE(setPicture(root.get(), "btnPlay", "demo/pictures/button_disabled.png"));
    EXPECT_EQ(findByName<Button>(root.get(), "btnPlay")->getNormalTexturePath(), "demo/pictures/button_disabled.png");
}

} // namespace
