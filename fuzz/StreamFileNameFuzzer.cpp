// The stream-file name check on any name: what comes back is nothing, or the file in the folder whose real
// location, links followed, lies inside the folder's real location; and a plain name that does lead into the
// folder is not refused. The folder, made once in a temporary folder, holds a sub-folder, links that stay
// inside, links that lead out (to a folder, a file, a file and a folder that do not exist yet, the parent),
// and a link loop; it is named directly, through a link and relative to the working folder.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/Files.h"

namespace fs = std::filesystem;
using namespace pellucid;

namespace {

[[noreturn]] void violated(const char* what, const std::string& name, const fs::path& folder) {
    std::fprintf(stderr, "violated: %s (name \"%s\", folder \"%s\")\n", what, name.c_str(), folder.c_str());
    std::abort();
}

struct Place {
    fs::path root;
    fs::path folder;        // <root>/Stream Files
    fs::path linkedFolder;  // <root>/linked, a link to the folder
    fs::path relativeFolder = "Stream Files";
};

const Place& place() {
    static const Place made = [] {
        Place p;
        std::string pattern = (fs::temp_directory_path() / "pellucid-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        p.root = pattern;
        p.folder = p.root / "Stream Files";
        p.linkedFolder = p.root / "linked";
        fs::create_directories(p.folder / "2024");
        fs::create_directories(p.root / "outside");
        std::ofstream(p.folder / "2024" / "greeting.wav") << "RIFF";
        std::ofstream(p.root / "outside" / "x.wav") << "RIFF";
        fs::create_directory_symlink("Stream Files", p.linkedFolder);
        fs::create_directory_symlink("2024", p.folder / "year");             // stays inside
        fs::create_symlink("2024/greeting.wav", p.folder / "hello.wav");     // stays inside
        fs::create_directory_symlink("../outside", p.folder / "away");       // leads out
        fs::create_directory_symlink(p.root / "outside", p.folder / "abs");  // leads out, absolute
        fs::create_directory_symlink("..", p.folder / "up");                 // the folder's parent
        fs::create_symlink("../outside/x.wav", p.folder / "away.wav");       // a file outside
        fs::create_symlink("../outside/new.wav", p.folder / "gone.wav");     // a file outside, not there yet
        fs::create_symlink("../outside/new", p.folder / "gone");  // a folder outside, not there yet
        fs::create_symlink("loop", p.folder / "loop");            // a loop
        if (chdir(p.root.c_str()) != 0) std::abort();
        // Left behind: libFuzzer ends without exit handlers; scripts/fuzz.sh clears its TMPDIR.
        return p;
    }();
    return made;
}

// Where a path really leads, found one element at a time: links read and followed as the system does, the
// part that does not exist taken as written. Nothing where the system could reach no file at all: a loop,
// a file on the way taken as a folder, an element too long.
std::optional<fs::path> realLocation(const fs::path& path) {
    std::deque<fs::path> todo;
    for (const auto& element : fs::absolute(path)) todo.push_back(element);
    fs::path done = "/";
    bool exists = true;
    int links = 0;
    while (!todo.empty()) {
        const fs::path element = todo.front();
        todo.pop_front();
        if (element.empty() || element == "/" || element == ".") continue;
        if (element == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done / element;
        struct stat status {};
        if (!exists || lstat(next.c_str(), &status) != 0) {
            if (exists && errno != ENOENT) return std::nullopt;
            exists = false;
            done = next;
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > 40) return std::nullopt;
            char target[PATH_MAX];
            const ssize_t length = readlink(next.c_str(), target, sizeof target);
            if (length < 0) return std::nullopt;
            const fs::path to(std::string(target, static_cast<std::size_t>(length)));
            if (to.is_absolute()) done = "/";
            std::deque<fs::path> elements(to.begin(), to.end());
            todo.insert(todo.begin(), elements.begin(), elements.end());
            continue;
        }
        done = next;
    }
    return done;
}

// Whether `inner` lies strictly below `outer`, element by element.
bool below(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

// The file that a plain name means: its elements below the folder, by either separator; nothing for a name
// that is not plain (absolute, with a drive or stream colon, a NUL, a ".." step, or no file at all).
std::optional<fs::path> plainMeaning(const fs::path& folder, const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return std::nullopt;
    fs::path file = folder;
    bool any = false;
    std::string element;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            element += name[i];
            continue;
        }
        if (element == "..") return std::nullopt;
        if (!element.empty() && element != ".") {
            file /= element;
            any = true;
        }
        element.clear();
    }
    if (!any) return std::nullopt;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Place& p = place();
    const fs::path& folder = data[0] % 3 == 0   ? p.folder
                             : data[0] % 3 == 1 ? p.linkedFolder
                                                : p.relativeFolder;
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto realFolder = realLocation(folder);
    if (!realFolder) violated("the folder cannot be resolved", name, folder);
    const auto file = fileInsideFolder(folder, name);
    const auto meant = plainMeaning(folder, name);
    const auto realMeant = meant ? realLocation(*meant) : std::nullopt;
    if (file) {
        if (!meant || *file != *meant) violated("the file is not the one the name means", name, folder);
        // A name that the system cannot follow to any file touches nothing; one that it can must stay inside.
        const auto real = realLocation(*file);
        if (real && !below(*real, *realFolder)) violated("the file's real location is outside", name, folder);
    } else if (realMeant && below(*realMeant, *realFolder)) {
        violated("a name that leads into the folder was refused", name, folder);
    }
    return 0;
}
