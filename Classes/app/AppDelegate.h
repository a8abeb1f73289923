// The application frame: the object the host program creates and drives. It sets the design
// screen, runs the first screen, wires the board engine to the game, and handles going to the
// background and coming back. One per process, main thread only.
#pragma once

#include "engine/core/Application.h"

class AppDelegate : public eng::Application {
public:
    /// Title of the window when the frame has to name its drawing view itself.
    static constexpr const char* WINDOW_TITLE = "My Game";
    static constexpr float DESIGN_WIDTH = 800;
    static constexpr float DESIGN_HEIGHT = 480;
    /// The screen the launch runs first when it is registered (the start-up logo); without it
    /// the launch loads the settings and progress itself and opens the main menu.
    static constexpr const char* FIRST_SCREEN = "Logo";
    /// The settings file inside the data folder.
    static constexpr const char* SETTINGS_FILE = "settings.xml";

    AppDelegate() = default;
    ~AppDelegate() override = default;

    /// Design resolution 800 x 480 at one scale, the visible size growing on the longer axis, 60 frames a second, the
    /// board engine's host, the settings store opened in the data folder, the first screen, then initApp.
    bool applicationDidFinishLaunching() override;
    /// Stops the frame loop; a level under way is saved and comes back paused; a battle against
    /// a person is left; the moment is kept in the profile.
    void applicationDidEnterBackground() override;
    /// Restarts the frame loop and the connection (or the login).
    void applicationWillEnterForeground() override;
    /// The process ends: a level under way is saved as on going to the background.
    void applicationWillTerminate() override;

    /// Registers the analytics and advertising services and deinitApp as the teardown.
    void initApp();
    /// Destroys the socket client, which closes the connection.
    static void deinitApp();
};
