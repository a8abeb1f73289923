// The application base: the object a platform shell creates and drives. The shell calls these
// hooks on the thread that runs the frame loop.
#pragma once

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Sets up the first scene; false aborts the start.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background (stop the frame loop here).
    virtual void applicationDidEnterBackground() { }
    /// The app came back (restart the frame loop here).
    virtual void applicationWillEnterForeground() { }
    /// The process is asked to end (the window closed, a signal, the session's end) and the
    /// frame loop stops after this frame: the last moment to keep what must survive a restart.
    virtual void applicationWillTerminate() { }

    /// The one application object of the process (the most recently constructed), or nullptr.
    static Application* getInstance();
};

} // namespace eng
