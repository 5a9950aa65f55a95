// Text put into the XML documents the tools write (SVG pictures and fonts).
#pragma once

#include <string>
#include <string_view>

namespace lokvar {

// `text` (UTF-8) with &, <, > and " written as entities, so that it may
// stand as element content or inside a double-quoted attribute.
std::string XmlEscaped(std::string_view text);

}  // namespace lokvar
