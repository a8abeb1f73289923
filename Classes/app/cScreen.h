// The conventions every screen follows, as a base to derive from:
//
//   class Scene_MainMenu : public cScreenOf<Scene_MainMenu> {
//   public:
//       bool init() override { return initScreen("uiMainMenu.json"); }
//   protected:
//       void onButton(const std::string& name) override { if (name == "btnPlay") ...; }
//       void onBackKey() override { ... }
//   };
//   eng::Director::getInstance().replaceScene(Scene_MainMenu::createScene());
//
// createScene makes an empty scene holding one layer made by create; create builds the layer
// and calls init, and gives nothing when init fails. initScreen loads the layout, adds it,
// localises it, fits its background, routes every button to touchEvent, enables the back key
// and schedules the per-frame update, which also gives the socket client its step.
//
// A screen states what its code uses of its layout next to the code, and moves to other
// screens by their registered names (cScreenNames.h), so a screen that has not landed yet is
// simply not opened:
//
//   static constexpr const char* LAYOUT = "uiMainMenu.json";
//   static constexpr cWidgetUse WIDGETS[] = {{"btnPlay", cWidgetUse::Button}, ...};
//   openScreen(screens::OPTION);
#pragma once

#include "app/cLayoutCatalog.h"

#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"
#include "engine/ui/KeyFocus.h"
#include "engine/ui/Widget.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class cScreen : public eng::Layer {
public:
    /// The back key (Android back, Escape on the desktop).
    static constexpr int KEY_BACK = 6;
    static constexpr float DESIGN_WIDTH = 800;
    static constexpr float DESIGN_HEIGHT = 480;
    /// z of the key focus on the screen layer: above the layout and any dialog added to it.
    static constexpr int KEY_FOCUS_Z = 100000;
    /// z of the hover caption: above everything.
    static constexpr int TOOLTIP_Z = KEY_FOCUS_Z + 1;
    /// A button named "btnX" on the screen of "uiMainMenu.json" shows the text
    /// "TIP_MainMenu_btnX" of the text table as its hover caption, else "TIP_btnX", when the
    /// table has one.
    static constexpr const char* TOOLTIP_PREFIX = "TIP_";
    static constexpr const char* TOOLTIP_FONT = "fonts/body.fnt";
    static constexpr float TOOLTIP_SCALE = 0.75f;

    /// Builds the screen; false when it cannot be shown.
    virtual bool init() = 0;

    /// The root widget of the screen's layout (nullptr before initScreen).
    eng::ui::Widget* getRoot() const { return m_pRoot.get(); }
    /// The layout file the screen was built from ("uiMainMenu.json"; empty before initScreen).
    const std::string& getLayoutFile() const { return m_strLayoutFile; }
    /// Works the screen's buttons with the arrow keys, Tab, Enter and Space (nullptr before
    /// initScreen). A play scene hands the arrows to its board cursor with setArea.
    eng::ui::KeyFocus* keyFocus() const { return m_pKeyFocus.get(); }
    /// The buttons the first Enter presses, first choice first (the first one reachable: a
    /// dialog on show hides the buttons behind it): Play, Continue, Yes / Next / OK.
    virtual std::vector<std::string> defaultButtons() const
    {
        return {"btnContinue", "btnPlay", "btnYes", "btnDialogOK", "btnResume"};
    }
    /// The widgets the screen's code finds by name (its WIDGETS table).
    virtual std::span<const cWidgetUse> widgetUses() const { return {}; }
    /// The first widget of that name in the layout, depth first.
    eng::ui::Widget* find(std::string_view name) const;
    template <class T> T* find(std::string_view name) const { return dynamic_cast<T*>(find(name)); }

    static eng::Size designSize() { return {DESIGN_WIDTH, DESIGN_HEIGHT}; }
    /// The visible size as the display reports it now.
    static eng::Size visibleSize();

    /// Receives every button of the layout. Acts on the end of a touch released inside the
    /// button only: calls onButton with the widget's name, then plays the click unless
    /// onButton says not to.
    virtual void touchEvent(eng::ui::Widget* sender, eng::ui::TouchEventType type);

    void onKeyReleased(eng::KeyCode key) override;
    void update(float dt) override;

protected:
    enum class Localize {
        Light, ///< setLocalize: bitmap-font labels whose name is a text id (every screen)
        Full, ///< localizeScene: "TXT" labels and "[i]" pictures (the help pages)
        None,
    };

    /// Loads `layoutFile` ("uiMainMenu.json") as the root and adds it, localises it, fits
    /// "imgBackground" to the screen when there is one, routes the buttons to touchEvent,
    /// enables key events and schedules the per-frame update. False when the layout cannot be
    /// loaded. It also puts the key focus on top of the screen.
    bool initScreen(std::string_view layoutFile, Localize localize = Localize::Light);
    /// Gives every button under `root` its hover caption from the text table (initScreen does
    /// it for the layout; a dialog loaded from its own layout file calls it for that).
    static void giveTooltips(eng::Node* root, std::string_view layoutFile);
    /// "MainMenu" for "uiMainMenu.json": the middle part of the caption ids.
    static std::string tooltipScope(std::string_view layoutFile);

    /// Fitting of one widget by name, for a screen's init; a missing name does nothing. On a
    /// window of other proportions than the design's, initScreen has already centred the
    /// layout in the visible area (full-screen panels grown to it, what they hold centred);
    /// align places a widget from its layout position against an edge or the centre instead
    /// (a code other than 4-6 or 1-3 keeps that axis centred).
    void fitBackground(std::string_view name = "imgBackground");
    void align(std::string_view name, int horizontal, int vertical);
    void fitPanel(std::string_view name);
    /// A flat band across the screen (a top bar): against the top (1) or bottom (3) edge and
    /// its picture widened to the visible width (what it holds keeps to its left end).
    void fitBar(std::string_view name, int vertical);
    /// A panel at (0, 0) of the design size: it stays covering the whole window.
    static bool isFullScreenPanel(const eng::Node* node);

    /// A button was pressed and released inside. Return false to skip the click sound.
    virtual bool onButton(const std::string& name)
    {
        (void)name;
        return true;
    }
    /// The back key was released.
    virtual void onBackKey() { }
    /// The screen's own per-frame work, before the socket client's step.
    virtual void onFrame(float dt) { (void)dt; }

public:
    /// Replaces the whole running scene (at the end of the frame; no stack, no transition).
    static void replaceScene(eng::RefPtr<eng::Scene> scene);
    /// Replaces the running scene with a new scene of the registered screen `name`. A screen
    /// that is not registered (not built yet) is not opened: one line in the log, and false.
    static bool openScreen(std::string_view name);

private:
    void centreLayout();
    void centreChildren(eng::Node* parent, eng::Vec2 offset);

    eng::RefPtr<eng::ui::Widget> m_pRoot;
    /// Where initScreen's centring found each widget (the layout's own position).
    std::unordered_map<const eng::Node*, eng::Vec2> m_designPositions;
    std::unordered_set<const eng::Node*> m_fullScreenPanels;
    eng::RefPtr<eng::ui::KeyFocus> m_pKeyFocus;
    std::string m_strLayoutFile;
};

/// Gives a screen class its static createScene and create.
template <class T> class cScreenOf : public cScreen {
public:
    std::span<const cWidgetUse> widgetUses() const override
    {
        if constexpr (requires { T::WIDGETS; })
            return T::WIDGETS;
        else
            return {};
    }

    /// A new layer of the screen, or nullptr (the layer is freed) when its init fails.
    static eng::RefPtr<T> create()
    {
        eng::RefPtr<T> layer = eng::makeRef<T>();
        if (!layer->init())
            return nullptr;
        return layer;
    }
    /// An empty scene holding one layer of the screen (no layer when it could not be built).
    static eng::RefPtr<eng::Scene> createScene()
    {
        eng::RefPtr<eng::Scene> scene = eng::Scene::create();
        if (eng::RefPtr<T> layer = create())
            scene->addChild(layer);
        return scene;
    }
};
