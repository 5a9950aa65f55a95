// Arbitrary bytes as a KanjiVG-style drawing, imported from a folder as a
// full-width kanji and as a half-width letter: read, or refused with a
// reason; what is read fits its cells and writes as a font file.
#include "importcheck.h"
#include "kanjivg.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace lokvar::fontconv;

namespace {

// A folder of its own, removed when the run ends.
struct TempFolder {
    TempFolder() {
        char name[] = "/tmp/kanjivg_fuzz_XXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string& Folder() {
    static const TempFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* name : {"/04e00.svg", "/00041.svg"}) {
        std::ofstream(Folder() + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ImportedFont font;
    try {
        font = ImportKanjiVgFolder(Folder());
    } catch (const InputError& e) {
        if (e.file().empty()) std::abort();  // the fault lies in a file, and it is named
        return 0;
    }
    CheckImported(font);
    return 0;
}
