// The layout reader on any text: a description or an error, never a crash; widget trees of any
// depth are walked.
#include "FuzzSupport.h"

#include "engine/ui/LayoutDesc.h"

#include <cmath>
#include <string>

namespace {

void walk(const eng::ui::WidgetDesc& w, int depth)
{
    FUZZ_CHECK(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.scaleX) && std::isfinite(w.rotation));
    fuzz::keep(int64_t(w.name.size() + w.text.size()) + eng::ui::widgetKindName(w.kind)[0] + depth);
    for (const auto& child : w.children)
        walk(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto layout = eng::ui::parseLayout(text, error);
    FUZZ_CHECK(layout || !error.empty());
    if (layout)
        walk(layout->root, 0);
    return 0;
}
