// Small helpers shared by the tests.
#pragma once

#include <QTemporaryDir>

#include <fstream>
#include <initializer_list>
#include <string>

namespace lokvar::test {

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// A folder that is removed with everything in it when the test ends.
class TempFolder {
public:
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

    std::string write(const std::string& name, const std::string& content) const {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace lokvar::test
