// File names in the vault folder and the flight recorder's log folder: the
// input is a list of names separated by '/', each created as it is (raw
// bytes, not necessarily UTF-8) in both folders; then the vault is scanned
// and a flight recorder opens its log, which lists and prunes the folder.

#include "FuzzSupport.h"
#include "vault/FlightRecorder.h"
#include "vault/TakeList.h"

#include <fcntl.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> namesOf (std::string_view input)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= input.size() && names.size() < 32)
    {
        auto end = input.find ('/', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string name (input.substr (start, end - start));
        std::erase (name, '\0');
        if (name.size() > 255)
            name.resize (255);
        if (! name.empty() && name != "." && name != "..")
            names.push_back (name);
        start = end + 1;
    }
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    fuzz::scratch();
    const auto names = namesOf (fuzz::textOf (data, juce::jmin<size_t> (size, 16384)));

    const juce::File folders[] = { getVaultFolder(), FlightRecorder::logFolder() };
    for (const auto& folder : folders)
    {
        fuzz::removeAll (folder);
        folder.createDirectory();
        for (const auto& name : names)
        {
            const auto path = folder.getFullPathName().toStdString() + "/" + name;
            const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close (fd);
        }
    }

    std::vector<TakeRecord> list;
    scanTakes (list, {});
    for (const auto& take : list)
        fuzz::require (take.file.getParentDirectory() == folders[0], "a take lies in the vault folder");

    FlightRecorder recorder;
    recorder.push (1);
    recorder.flush();
    return 0;
}
