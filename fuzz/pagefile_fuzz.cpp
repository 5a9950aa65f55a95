// Arbitrary bytes as a page file. Besides not crashing: a file is read as a
// page or refused with a message that names the page file and holds no
// control byte; a page read has one or more blocks, each setting within its
// range, and a text file named by a block is asked for once, by its name
// joined to the page file's folder.
#include "fuzzcheck.h"
#include "pagefile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace lokvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    layout::BlockStyle defaults;
    defaults.heightMm = 7;  // a command line's, which a block may override
    std::size_t asked = 0;
    const auto readText = [&](const std::string& path) -> std::string {
        ++asked;
        fuzz::Check(path.starts_with("/") || path.starts_with("pages/"));
        // A name holding "missing" stands for a file that cannot be read.
        if (path.find("missing") != std::string::npos) throw std::runtime_error("cannot read it");
        return "吾輩は猫である。\n名前はまだ無い。";
    };
    try {
        const layout::Page page = layout::ReadPageFile("pages/p.json", "'pages/p.json'", json, defaults, readText);
        fuzz::Check(page.size && page.size->width > 0 && page.size->height > 0);
        fuzz::Check(!page.blocks.empty() && asked <= page.blocks.size());
        for (const layout::Block& block : page.blocks) {
            fuzz::CheckBlock(block);
            fuzz::Check(!(block.style.capHeightMm && block.style.heightMm != defaults.heightMm));
        }
    } catch (const layout::PageFileError& e) {
        const std::string_view message = e.what();
        fuzz::Check(message.starts_with("the page file 'pages/p.json'"));
        fuzz::CheckMessage(message);
    }
    return 0;
}
