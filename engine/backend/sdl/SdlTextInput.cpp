// SDL text input switched on and off with the focus of a text field.
#include "engine/backend/sdl/SdlTextInput.h"

#include <SDL.h>

namespace eng {

void SdlTextInput::start(TextField&)
{
    SDL_StartTextInput();
}

void SdlTextInput::stop(TextField& field)
{
    // Focus moving from one field to another stops the old one after the new one started.
    if (TextField::focused() == nullptr || TextField::focused() == &field)
        SDL_StopTextInput();
}

} // namespace eng
