// Every layout of the game against the code that uses it: each widget the code finds by name is
// there and of the right kind, every picture, font and animation it names loads, every caption
// that follows the language has both translations, and every registered screen builds without
// a complaint. A layout is data edited apart from the code; this is where a renamed button or a
// missing translation shows up, instead of a dead button on screen.
#include "common/ScreenFixture.h"

#include "app/cLayoutCatalog.h"
#include "app/cScreenRegistry.h"

#include "engine/anim/Armature.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/LayoutReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Whether the text table has `id` in both languages.
bool translatedInBoth(const std::string& id)
{
    const int before = cUtils::getCurrentLanguage();
    bool ok = true;
    for (int language : {0, 1}) {
        cUtils::setLanguage(language);
        ok = ok && !cUtils::isNotFound(cUtils::getText(id.c_str()));
    }
    cUtils::setLanguage(before);
    return ok;
}

bool inTable(const std::string& id)
{
    const int before = cUtils::getCurrentLanguage();
    bool found = false;
    for (int language : {0, 1}) {
        cUtils::setLanguage(language);
        found = found || !cUtils::isNotFound(cUtils::getText(id.c_str()));
    }
    cUtils::setLanguage(before);
    return found;
}

/// Labels of a loaded layout: (name, kind name).
void collectLabels(eng::Node* node, std::vector<std::string>& names)
{
    if (auto* w = dynamic_cast<eng::ui::Widget*>(node)) {
        const std::string_view kind = w->getDescription();
        if ((kind == "TextBMFont" || kind == "Text") && !w->getName().empty())
            names.push_back(w->getName());
    }
    for (const auto& child : node->getChildren())
        collectLabels(child.get(), names);
}

void expectQuiet(const eng::LogCapture& log, const std::string& what)
{
    for (const auto& [level, line] : log.lines())
        if (level >= eng::LogLevel::Warn)
            ADD_FAILURE() << what << ": " << line;
}

class LayoutCheck : public screentest::ScreenTest { };

TEST_F(LayoutCheck, EveryLayoutHasWhatItsCodeUses)
{
    for (const cLayoutUse& use : cLayoutCatalog::all()) {
        const std::string file(use.file);
        SCOPED_TRACE(file);
        eng::LogCapture log;
        eng::RefPtr<eng::ui::Widget> root = eng::ui::LayoutReader::loadFile(file);
        ASSERT_TRUE(root) << file << " does not load";
        expectQuiet(log, file); // a picture or font it names is missing

        for (const std::string& problem : cLayoutCatalog::mismatches(root.get(), use.widgets))
            ADD_FAILURE() << file << ": " << problem;

        // Captions that follow the language are labels named by their text id.
        std::vector<std::string> labels;
        collectLabels(root.get(), labels);
        for (const std::string& name : labels)
            if ((name.rfind("TXT", 0) == 0 || inTable(name)) && !translatedInBoth(name))
                ADD_FAILURE() << file << ": label " << name << " lacks its English or Vietnamese text";
        for (std::string_view id : use.texts)
            EXPECT_TRUE(translatedInBoth(std::string(id))) << file << ": text " << id << " lacks a translation";

        for (std::string_view animation : use.animations) {
            eng::LogCapture animationLog;
            EXPECT_TRUE(eng::anim::ArmatureDataManager::getInstance().addFile(std::string(animation)))
                << file << ": animation " << animation;
            expectQuiet(animationLog, std::string(animation));
        }
    }
}

TEST_F(LayoutCheck, EveryLayoutOfTheGameIsKnownToTheCode)
{
    // A layout file that no screen names is a typo in a name or a leftover.
    std::set<std::string> known;
    for (const cLayoutUse& use : cLayoutCatalog::all())
        known.insert(std::string(use.file));
    for (const auto& entry : fs::directory_iterator(KOVALO_RESOURCES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("ui", 0) == 0 && entry.path().extension() == ".json") {
            EXPECT_TRUE(known.count(name)) << name << " is not used by any screen or dialog";
        }
    }
}

TEST_F(LayoutCheck, EveryRegisteredScreenBuildsInBothLanguages)
{
    const std::vector<std::string> names = cScreenRegistry::names();
    for (int language : {0, 1}) {
        useLanguage(language);
        for (const std::string& name : names) {
            SCOPED_TRACE(name + " in language " + std::to_string(language));
            eng::LogCapture log;
            h().runScene(cScreenRegistry::create(name));
            ASSERT_NE(screen(), nullptr) << name << " did not build";
            EXPECT_FALSE(layout().empty());
            expectQuiet(log, name);
        }
    }
}

} // namespace
