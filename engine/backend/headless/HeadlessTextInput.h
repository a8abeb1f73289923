// HeadlessTextInput: a TextInput driven by a script (tests): type text into the focused field,
// press backspace or return, and see which fields asked for the keyboard.
#pragma once

#include "engine/platform/TextField.h"

#include <string_view>

namespace eng {

class HeadlessTextInput : public TextInput {
public:
    void start(TextField& field) override;
    void stop(TextField& field) override;

    /// Types into the focused field; false when no field is focused.
    bool type(std::string_view utf8);
    bool backspace();
    bool pressReturn();
    /// Whether a field currently has the (virtual) keyboard.
    bool isActive() const { return m_active; }
    int startCount() const { return m_starts; }

private:
    bool m_active = false;
    int m_starts = 0;
};

} // namespace eng

namespace eng {
/// The built-in text input of the process (current unless setTextInput installed another).
HeadlessTextInput& headlessTextInput();
} // namespace eng
