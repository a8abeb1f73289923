// The settings reader on any file, and the round trip of what it read: flushed and read again,
// the store holds the same values, texts of any bytes (but zero) included.
#include "FuzzSupport.h"

#include "engine/storage/SettingsStore.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// The run's scratch folder, removed when the process ends.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

ScratchFolder g_scratch;
std::filesystem::path& g_dir = g_scratch.path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    std::string pattern = (std::filesystem::temp_directory_path() / "kovalo-fuzz-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_dir = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = g_dir / "settings.xml";
    std::error_code ec;
    std::filesystem::remove(g_dir / "settings.xml.damaged", ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    eng::SettingsStore store;
    store.open(file);
    // Any bytes but a zero one: an XML element text cannot hold it.
    std::string text(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
    std::erase(text, '\0');
    store.setString("RMS_USER_NAME", text);
    store.setInt("RMS_SCORE", size > 0 ? int(data[0]) - 128 : 0);
    store.setBool("RMS_SOUND", size % 2 == 0);
    FUZZ_CHECK(store.flush());

    eng::SettingsStore again(file);
    FUZZ_CHECK(again.size() == store.size());
    FUZZ_CHECK(again.getString("RMS_USER_NAME") == text);
    FUZZ_CHECK(again.getInt("RMS_SCORE") == store.getInt("RMS_SCORE"));
    FUZZ_CHECK(again.getBool("RMS_SOUND") == store.getBool("RMS_SOUND"));
    return 0;
}
