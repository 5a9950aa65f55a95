// lokvar-fontgen SOURCE OUTPUT: writes the font file made from SOURCE.
#include "fontsource.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lokvar-fontgen SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string font;
    try {
        font = lokvar::fontgen::GenerateFont(source);
    } catch (const lokvar::fontgen::SourceError& e) {
        std::cerr << argv[1] << ":" << e.what() << "\n";
        return 1;
    }
    // Write beside the target and rename, so that a failed run never leaves
    // a half-written font where the program looks for it.
    const std::string temp = std::string(argv[2]) + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << font;
        out.close();
        if (!out) {
            std::cerr << temp << ": cannot be written\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be replaced\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
