// Arbitrary bytes as a settings file and as a stored integer. Besides not
// crashing, a save into whatever the file held must read back as the values
// saved, whether the file stays code page 932 or turns UTF-8.
#include "settings.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckSaveReadsBack(std::string_view file, const lokvar::StoredSettings& values) {
    Check(lokvar::ParseSettings(lokvar::RewriteSettings(file, values)) == values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lokvar::ReadProfileInt(bytes, 5);

    const lokvar::StoredSettings loaded = lokvar::ParseSettings(bytes);
    CheckSaveReadsBack(bytes, loaded);
    CheckSaveReadsBack(bytes, {QString::fromUtf16(u"/usr/share/lokvar/フォント.txt"), QString::fromUtf16(u"漢字"), 10, -4, 100});
    CheckSaveReadsBack(bytes, {QString::fromUtf16(u"/home/josé/〜.txt"), QString(), 0, INT_MIN, INT_MAX});
    return 0;
}
