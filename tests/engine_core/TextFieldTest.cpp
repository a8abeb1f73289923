// The text field: the limit counts characters, editing keeps UTF-8 whole, focus follows taps,
// and the headless input types into the focused field.
#include "EngineFixture.h"

#include "engine/backend/headless/HeadlessTextInput.h"
#include "engine/core/Scene.h"
#include "engine/platform/TextField.h"
#include "engine/render/BitmapFont.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class TextFieldTest : public EngineTest { };

TEST(Utf8, TheTextFieldAndTheBitmapFontSeeTheSameCharacters)
{
    // Characters as counted for the field's limit, as drawn by the font, and as kept by typing.
    struct Case {
        const char* what;
        std::string in;
        // A byte that belongs to no valid sequence counts as one character, so the overlong pair
        // between "a" and "b" makes 4 in total.
        std::size_t chars;
        // Typing drops the malformed bytes that counting includes, so this can be shorter than the
        // input.
        std::string typed;
    } cases[] = {
        {"three-byte letter", "B\xE1\xBA\xA3ng", 4, "B\xE1\xBA\xA3ng"},
        {"four-byte emoji", "\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        {"overlong zero",
            "a\xC0\x80"
            "b",
            4, "ab"},
        {"overlong three bytes", "\xE0\x80\xAF", 3, ""},
        {"surrogate", "\xED\xA0\x80", 3, ""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4, ""},
        {"lead byte F5", "\xF5\x80\x80\x80", 4, ""},
        {"cut short", "x\xE1\xBA", 3, "x"},
        {"stray continuation", "\x80z", 2, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8Length(c.in), c.chars);
        EXPECT_EQ(decodeUtf8(c.in).size(), c.chars);
        // A prefix of the full count must give back the input byte for byte, malformed bytes
        // included.
        EXPECT_EQ(utf8Prefix(c.in, c.chars), c.in);
        auto field = TextField::create({300, 30});
        field->insertText(c.in);
        EXPECT_EQ(field->getText(), c.typed);
        // The length is compared with the typed text and not the input: the "cut short" case
        // counts 3 characters going in but leaves 1 in the field.
        EXPECT_EQ(field->getLength(), decodeUtf8(c.typed).size());
    }
}

TEST_F(TextFieldTest, MaximumLengthCountsCharactersNotBytes)
{
    // The three accented letters take three bytes each, so these 13 characters are 19 bytes.
    EXPECT_EQ(utf8Length("Bảng xếp hạng"), 13u);
    EXPECT_EQ(utf8Prefix("Bảng xếp hạng", 3), "Bản");
    // The literal is split because "b" is a hex digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(utf8Length("a\xff"
                         "b"),
        3u)
        << "a stray byte counts as one";

    auto field = TextField::create({300, 30}, "Name", 9);
    std::vector<std::string> changes;
    field->setOnChanged([&](const std::string& t) { changes.push_back(t); });
    // Of 13 characters the first 9 stay, the space included; the cut falls after a two-byte letter
    // and not inside it.
    field->setText("Nguyễn Văn An");
    EXPECT_EQ(field->getText(), "Nguyễn Vă");
    EXPECT_EQ(field->getLength(), 9u);
    EXPECT_FALSE(field->insertText("x")) << "full";
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->getText(), "Nguyễn V");
    // Eight characters leave room for one, so the first of the three goes in and the call still
    // reports success.
    EXPECT_TRUE(field->insertText("ũũũ"));
    EXPECT_EQ(field->getText(), "Nguyễn Vũ");
    // The three changes are the set, the delete and the partial insert. The insert refused by the
    // full field made no callback.
    EXPECT_EQ(changes.size(), 3u);
    field->setText("Nguyễn Vũ"); // unchanged: no callback
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(TextFieldTest, EditingAtTheCursorKeepsCharactersWholeAndDropsControlBytes)
{
    auto field = TextField::create({300, 30});
    // The newline, the tab, the 0x01 byte and the lone lead byte at the end are all dropped.
    field->insertText("ệ\n\tb\x01\xc3");
    EXPECT_EQ(field->getText(), "ệb");
    field->moveCursorHome();
    field->insertText("Đ");
    EXPECT_EQ(field->getText(), "Đệb");
    // The cursor counts characters: it stands at 1 although the letter before it takes two bytes.
    EXPECT_EQ(field->getCursor(), 1u);
    EXPECT_TRUE(field->deleteForward());
    EXPECT_EQ(field->getText(), "Đb");
    // Moves stop at the ends of the text. Going back 5 from position 1 gives 0, where there is
    // nothing to delete, and going forward 5 gives 2, the length.
    field->moveCursor(-5);
    EXPECT_FALSE(field->deleteBackward());
    field->moveCursor(+5);
    EXPECT_EQ(field->getCursor(), 2u);
    // Lowering the limit cuts text that is already there, from its end.
    field->setMaxLength(1);
    EXPECT_EQ(field->getText(), "Đ");
    EXPECT_EQ(field->getDisplayText(), "Đ");
    // The placeholder is shown only once the text is empty.
    field->setText("");
    field->setPlaceholder("Tên");
    EXPECT_EQ(field->getDisplayText(), "Tên");
}

TEST_F(TextFieldTest, TapsMoveTheFocusAndTheHeadlessInputTypesIntoIt)
{
    auto scene = Scene::create();
    auto field = TextField::create({300, 30}, "Name", 9);
    field->setPosition(250, 200);
    std::string submitted;
    field->setOnReturn([&](const std::string& t) { submitted = t; });
    scene->addChild(field, 99999);
    director().runWithScene(scene);
    HeadlessTextInput& input = headlessTextInput();

    EXPECT_FALSE(input.type("ignored")) << "nothing focused";
    director().injectTouch(TouchPhase::Began, 260, 215);
    director().injectTouch(TouchPhase::Ended, 260, 215);
    frames(1);
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(input.isActive());
    EXPECT_TRUE(input.type("Minh"));
    // Takes back the "h", so the return key submits "Min".
    EXPECT_TRUE(input.backspace());
    EXPECT_TRUE(input.pressReturn());
    EXPECT_EQ(submitted, "Min");

    // The press alone takes the focus away; no release is sent.
    director().injectTouch(TouchPhase::Began, 10, 10);
    frames(1);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(input.isActive());

    field->focus();
    // The local pointer still holds the field, so the focus ends because the field left the scene
    // and not because it was destroyed.
    field->removeFromParent();
    EXPECT_EQ(TextField::focused(), nullptr) << "a field that leaves the screen gives the focus back";
}

TEST_F(TextFieldTest, DrawsItsTextOrPlaceholderWhenAFontIsThere)
{
    // The test needs a system font, and where it is missing the skip ends the test here.
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }
    auto scene = Scene::create();
    auto field = TextField::create({300, 30}, "Tên của bạn", 9);
    scene->addChild(field);
    director().runWithScene(scene);
    frames(1);
    auto quads = renderer.quadsOf("textfield");
    ASSERT_EQ(quads.size(), 1u);
    const float placeholderWidth = quads[0].rect.size.width;
    EXPECT_GT(placeholderWidth, 20);
    field->setText("A");
    // The quads come from a drawn frame, so the new text needs one more frame before its width can
    // be compared.
    frames(1);
    quads = renderer.quadsOf("textfield");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_LT(quads[0].rect.size.width, placeholderWidth);
}

} // namespace
