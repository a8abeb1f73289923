// The desktop demo scene.
#include "DemoScene.h"

#include "engine/anim/Armature.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"

namespace desktop {

namespace {

class DemoLayer : public eng::Layer {
public:
    // Fails only when the layout is missing. The sprite, the star and the button are optional:
    // each is skipped when it cannot be made or found, and the rest of the scene is still built.
    bool build()
    {
        eng::RefPtr<eng::ui::Widget> root = eng::ui::LayoutReader::loadFile("demo/uiDemo.json");
        if (!root)
            return false;
        // A plain pointer that holds no reference. It relies on the layer keeping `root` as its
        // child for as long as onPlay() can be called.
        m_root = root.get();
        addChild(root);

        if (auto sprite = eng::Sprite::create("demo/pictures/sprite.png")) {
            sprite->setPosition(150, 120);
            sprite->setScale(0.75f);
            addChild(sprite, 5);
        }
        auto path = eng::DrawNode::create();
        path->drawSegment({60, 300}, {260, 300}, 2, {0, 1, 0, 1});
        path->drawSegment({260, 300}, {260, 160}, 2, {0, 1, 0, 1});
        addChild(path, 10);

        // The armature is created by name, so the file that describes it has to be loaded first.
        if (eng::anim::ArmatureDataManager::getInstance().addFile("demo/anim/demoStar.ExportJson")) {
            if (auto star = eng::anim::Armature::create("demoStar")) {
                star->setAnchorPoint({0.5f, 0.5f});
                star->setPosition(300, 230);
                star->setScale(2);
                star->getAnimation()->play("spin");
                addChild(star, 20);
            }
        }

        if (auto* play = eng::ui::findByName<eng::ui::Button>(m_root, "btnPlay")) {
            // The listener captures `this`, so it must not outlive the layer. Acting on Ended
            // alone keeps the other touch events of a press from counting as plays.
            play->addTouchEventListener([this](eng::ui::Widget*, eng::ui::TouchEventType type) {
                if (type == eng::ui::TouchEventType::Ended)
                    onPlay();
            });
        }
        enableKeyEvents();
        return true;
    }

    void onKeyReleased(eng::KeyCode code) override
    {
        if (code != eng::KeyCode::Back)
            return;
        eng::logInfo("demo: back key, leaving");
        eng::Director::getInstance().end();
    }

private:
    void onPlay()
    {
        // The running count makes the log lines of repeated clicks differ, although the bar and
        // the text already stand at 100 after the first one.
        ++m_plays;
        eng::logInfo("demo: btnPlay clicked (" + std::to_string(m_plays) + ")");
        if (auto* bar = eng::ui::findByName<eng::ui::LoadingBar>(m_root, "processBar"))
            bar->setPercent(100);
        eng::ui::setText(m_root, "bmlPercent", "100%");
    }

    eng::ui::Widget* m_root = nullptr;
    int m_plays = 0;
};

} // namespace

eng::RefPtr<eng::Scene> createDemoScene()
{
    // build() is separate from construction because a constructor could not return its failure;
    // here it becomes a nullptr scene.
    auto layer = eng::makeRef<DemoLayer>();
    if (!layer->build())
        return nullptr;
    auto scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

} // namespace desktop
