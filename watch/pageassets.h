#pragma once
// The page tavowatch serves, built into the program from watch/page/ (cmake/EmbedFiles.cmake),
// so that it reads no file of its own at run time.

#include <string_view>

namespace tavo::watch::page {

extern const std::string_view indexHtml;
extern const std::string_view watchJs;
extern const std::string_view watchCss;
extern const std::string_view faviconSvg;

}  // namespace tavo::watch::page
