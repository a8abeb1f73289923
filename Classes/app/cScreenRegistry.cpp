// The screen registry.
#include "app/cScreenRegistry.h"

#include <algorithm>
#include <utility>

namespace {

// Maps screen names to factory functions in one vector that is searched from the front, with a
// single entry for each name.
struct Entry {
    std::string name;
    cScreenRegistry::Factory factory;
};

/// A function-local table, so registrations from static objects of any file find it built.
std::vector<Entry>& table()
{
    static std::vector<Entry> entries;
    return entries;
}

// The iterator holds only until the table next grows or loses an entry; end() means the name is
// not registered.
std::vector<Entry>::iterator findEntry(std::string_view name)
{
    return std::find_if(table().begin(), table().end(), [&](const Entry& e) { return e.name == name; });
}

} // namespace

void cScreenRegistry::add(std::string_view name, Factory factory)
{
    auto it = findEntry(name);
    // Registering a name again swaps the factory in place, so the name keeps its position in
    // names(), whose first entry is the launch's last resort.
    if (it != table().end())
        it->factory = factory;
    else
        table().push_back(Entry{std::string(name), factory});
}

void cScreenRegistry::remove(std::string_view name)
{
    auto it = findEntry(name);
    if (it != table().end())
        table().erase(it);
}

bool cScreenRegistry::has(std::string_view name)
{
    return findEntry(name) != table().end();
}

eng::RefPtr<eng::Scene> cScreenRegistry::create(std::string_view name)
{
    auto it = findEntry(name);
    // An entry registered with a null factory counts for has() but creates nothing.
    if (it == table().end() || !it->factory)
        return nullptr;
    return it->factory();
}

std::vector<std::string> cScreenRegistry::names()
{
    std::vector<std::string> out;
    for (const Entry& e : table())
        out.push_back(e.name);
    return out;
}
