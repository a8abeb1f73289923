// SdlTextInput: the TextInput on SDL text events. SDL delivers text only while a field is
// focused; SdlEvents feeds it to TextField::focused().
#pragma once

#include "engine/platform/TextField.h"

namespace eng {

class SdlTextInput : public TextInput {
public:
    void start(TextField& field) override;
    void stop(TextField& field) override;
};

} // namespace eng
