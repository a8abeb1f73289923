// kovalo-demo: draws one headless frame of the engine and writes it as a PNG.
//
//   kovalo-demo [output.png] [--resources DIR]
//
// It loads a small layout (a Vietnamese title in a bitmap font and in a system font, a picture,
// a button, a check box and a loading bar), adds a sprite, a green path segment and a spinning
// star animation, runs half a second of frames and saves the screen. No display is needed.
#include "engine/anim/Armature.h"
#include "engine/backend/headless/Harness.h"
#include "engine/core/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/UiHelpers.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string output = "kovalo-demo.png";
    eng::Harness::Options options;
    options.resources = KOVALO_RESOURCES_DIR;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            options.resources = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s [output.png] [--resources DIR]\n", argv[0]);
            return 0;
        } else {
            output = argv[i];
        }
    }

    eng::Harness harness(options);
    eng::RefPtr<eng::ui::Widget> root = eng::ui::LayoutReader::loadFile("demo/uiDemo.json");
    if (!root) {
        std::fprintf(stderr, "kovalo-demo: the demo layout cannot be loaded from %s\n", options.resources.c_str());
        return 1;
    }
    auto scene = eng::Scene::create();
    scene->addChild(root);

    if (auto sprite = eng::Sprite::create("demo/pictures/sprite.png")) {
        sprite->setPosition(150, 120);
        sprite->setScale(0.75f);
        scene->addChild(sprite, 5);
    }
    auto path = eng::DrawNode::create();
    path->drawSegment({60, 300}, {260, 300}, 2, {0, 1, 0, 1});
    path->drawSegment({260, 300}, {260, 160}, 2, {0, 1, 0, 1});
    scene->addChild(path, 10);

    if (eng::anim::ArmatureDataManager::getInstance().addFile("demo/anim/demoStar.ExportJson")) {
        if (auto star = eng::anim::Armature::create("demoStar")) {
            star->setAnchorPoint({0.5f, 0.5f});
            star->setPosition(300, 230);
            star->setScale(2);
            star->getAnimation()->play("spin");
            scene->addChild(star, 20);
        }
    }

    harness.runScene(scene);
    auto* bar = harness.find<eng::ui::LoadingBar>("processBar");
    // The bar fills over the frames, the way a timer bar is driven frame by frame.
    for (int frame = 1; frame <= 30; ++frame) {
        float percent = 60.f * static_cast<float>(frame) / 30.f;
        if (bar)
            bar->setPercent(percent);
        eng::ui::setText(harness.scene(), "bmlPercent", std::to_string(static_cast<int>(percent)) + "%");
        harness.step(1);
    }

    if (!harness.screenshot(output)) {
        std::fprintf(stderr, "kovalo-demo: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("kovalo-demo: wrote %s\n", output.c_str());
    return 0;
}
