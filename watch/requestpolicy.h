#pragma once
// What tavowatch answers to a request, decided from the request alone: its method, its path and
// its Host header. Only GET and HEAD are answered (405 otherwise); a Host header that names
// neither the bound address nor, on loopback, one of loopback's names is refused (403), so that
// a page of another site that makes a browser resolve its own name to this machine (DNS
// rebinding) reads nothing; and only the names below are served, no other path (404):
//
//   /                      the page          /watch.js, /watch.css, /favicon.ico   its parts
//   /runs.json             the runs in the folder: the folder itself, or its run folders
//   /run/FILE              a file of the run whose folder was given
//   /runs/NAME/FILE        a file of the run in the folder's subfolder NAME
//
// FILE is one of the files a watched run writes. NAME is only checked for its form here; the
// server serves it only when it is one of the run folders it finds itself. The path is taken
// as the request wrote it (a query after "?" aside), never decoded: an escape names nothing.

#include <optional>
#include <string>
#include <string_view>

namespace tavo::watch {

struct Endpoint {
  std::string address = "127.0.0.1";  // as given: "127.0.0.1", "::1", "192.0.2.7"
  int port = 8765;
};

bool isLoopback(std::string_view address);

// "ADDRESS:PORT", an IPv6 address in brackets ("[::1]:8080"); port 0 lets the system choose.
std::optional<Endpoint> endpointOf(std::string_view text);

// Whether a request's Host header may reach the server bound at `bound` (whose port is the one
// it listens on).
bool hostAllowed(std::optional<std::string_view> host, const Endpoint& bound);

enum class Resource { none, page, script, style, icon, runs, runFile };

struct Answer {
  int status = 404;
  Resource resource = Resource::none;
  std::string run;   // with runFile: the subfolder's name, empty for the folder itself
  std::string file;  // with runFile
};

// The run files a viewer may read, by name.
bool isRunFile(std::string_view name);
// A subfolder's name as a sweep names its runs: letters, digits, ".", "_", "-", "=", "+",
// not starting with "." (so never ".." or a hidden folder), at most 200 bytes.
bool isRunName(std::string_view name);

Answer answerFor(std::string_view method, std::string_view target,
                 std::optional<std::string_view> host, const Endpoint& bound);

}  // namespace tavo::watch
