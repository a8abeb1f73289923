// Scripted text input for tests.
#include "engine/backend/headless/HeadlessTextInput.h"

namespace eng {

// Tracks keyboard requests through start and stop, while scripted edits go straight to whatever
// TextField::focused() returns, whether or not m_active is set.
void HeadlessTextInput::start(TextField&)
{
    m_active = true;
    ++m_starts;
}

void HeadlessTextInput::stop(TextField&)
{
    m_active = false;
}

bool HeadlessTextInput::type(std::string_view utf8)
{
    TextField* f = TextField::focused();
    return f && f->insertText(utf8);
}

bool HeadlessTextInput::backspace()
{
    TextField* f = TextField::focused();
    return f && f->deleteBackward();
}

bool HeadlessTextInput::pressReturn()
{
    TextField* f = TextField::focused();
    if (!f) {
        return false;
    }
    f->submit();
    return true;
}

} // namespace eng

namespace eng {
HeadlessTextInput& headlessTextInput()
{
    // Allocated once and never deleted, so the reference stays usable even during static
    // destruction.
    static HeadlessTextInput* input = new HeadlessTextInput();
    return *input;
}
} // namespace eng
