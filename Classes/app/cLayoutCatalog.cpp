// The catalogue of layouts and what the code uses of them.
#include "app/cLayoutCatalog.h"

#include "engine/ui/Widget.h"

#include <algorithm>

namespace {

// Keeps one table of what the code expects of each layout, keyed by file name, and compares a
// loaded widget tree with such a list.
std::vector<cLayoutUse>& entries()
{
    static std::vector<cLayoutUse> list;
    return list;
}

} // namespace

void cLayoutCatalog::add(const cLayoutUse& use)
{
    // The entry is copied but its views and spans are not, so the name and tables behind them must
    // outlive the catalogue, as static constexpr arrays do.
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const cLayoutUse& e) { return e.file == use.file; });
    if (it != list.end())
        *it = use;
    else
        list.push_back(use);
}

const std::vector<cLayoutUse>& cLayoutCatalog::all()
{
    return entries();
}

const cLayoutUse* cLayoutCatalog::find(std::string_view file)
{
    // The pointer handed back points into the vector, so a later add that grows the table can
    // invalidate it.
    for (const cLayoutUse& e : entries())
        if (e.file == file)
            return &e;
    return nullptr;
}

std::vector<std::string> cLayoutCatalog::mismatches(eng::Node* root, std::span<const cWidgetUse> widgets)
{
    std::vector<std::string> problems;
    for (const cWidgetUse& use : widgets) {
        // Without a root each listed widget is reported as missing.
        const eng::ui::Widget* w = root ? eng::ui::findByName(root, use.name) : nullptr;
        const char* wanted = eng::ui::widgetKindName(use.kind);
        if (!w)
            problems.push_back(std::string(use.name) + ": missing (the code needs a " + wanted + ")");
        else if (std::string_view(w->getDescription()) != wanted)
            problems.push_back(
                std::string(use.name) + ": is a " + w->getDescription() + ", the code needs a " + wanted);
    }
    return problems;
}
