// Screens by name ("Logo", "MainMenu", ...), so the launch can run the first screen without
// the application frame knowing every screen class. A screen registers its createScene, either
// from the host program at start or with KOVALO_REGISTER_SCREEN in its own source file.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

#include <string>
#include <string_view>
#include <vector>

class cScreenRegistry {
public:
    using Factory = eng::RefPtr<eng::Scene> (*)();

    /// Registers (or replaces) the screen `name`.
    static void add(std::string_view name, Factory factory);
    /// Forgets a screen (tests).
    static void remove(std::string_view name);
    static bool has(std::string_view name);
    /// A new scene of the screen `name`; nullptr when it is not registered.
    static eng::RefPtr<eng::Scene> create(std::string_view name);
    /// Registered names in registration order.
    static std::vector<std::string> names();
};

/// Registers a screen while the program starts. The object file must be linked in: a screen
/// in a static library that nothing else refers to is dropped by the linker, so the host
/// program registers such a screen itself with cScreenRegistry::add.
struct cScreenRegistrar {
    cScreenRegistrar(std::string_view name, cScreenRegistry::Factory factory) { cScreenRegistry::add(name, factory); }
};

#define KOVALO_REGISTER_SCREEN(name, cls)                                                                              \
    static const cScreenRegistrar kovaloScreenRegistrar_##cls                                                          \
    {                                                                                                                  \
        name, &cls::createScene                                                                                        \
    }
