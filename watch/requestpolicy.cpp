/*
 * Decides a request in a fixed order, method, Host header, then path, and the first check that
 * fails sets the status. The functions share no state and open no file, and addresses are only
 * parsed as text, never looked up. endpointOf strips the brackets of an IPv6 address, and
 * hostAllowed puts them back to build the texts a Host header may equal. answerFor cuts the path
 * into run and file, which must pass isRunName and isRunFile before they enter an Answer.
 */
#include "watch/requestpolicy.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>

namespace tavo::watch {

namespace {

constexpr std::array<std::string_view, 4> runFiles = {"state.json", "map.bin", "series.csv",
                                                      "clades.json"};

// The address as a Host header names it: an IPv6 address in brackets.
std::string hostName(std::string_view address) {
  if (address.find(':') != std::string_view::npos) return "[" + std::string(address) + "]";
  return std::string(address);
}

Answer refused(int status) { return {status, Resource::none, {}, {}}; }
Answer served(Resource resource) { return {200, resource, {}, {}}; }

}  // namespace

bool isLoopback(std::string_view address) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string text(address);
  in_addr ipv4{};
  if (::inet_pton(AF_INET, text.c_str(), &ipv4) == 1) return (ntohl(ipv4.s_addr) >> 24) == 127;
  in6_addr ipv6{};
  if (::inet_pton(AF_INET6, text.c_str(), &ipv6) == 1) return IN6_IS_ADDR_LOOPBACK(&ipv6);
  return false;
}

std::optional<Endpoint> endpointOf(std::string_view text) {
  // The last colon, since an IPv6 address has colons of its own: "[::1]:80" splits into "[::1]"
  // and "80".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view address = text.substr(0, colon);
  const std::string_view portText = text.substr(colon + 1);
  const bool bracketed = address.size() >= 2 && address.front() == '[' && address.back() == ']';
  if (bracketed) address = address.substr(1, address.size() - 2);
  int port = -1;
  const auto [end, error] =
      std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars stops at the first character that is no digit without an error, so "80x" is caught
  // only by comparing the end. It does accept a minus sign, hence the check for a negative port.
  if (error != std::errc{} || end != portText.data() + portText.size() || portText.empty() ||
      port < 0 || port > 65535 || (portText.size() > 1 && portText[0] == '0'))
    return std::nullopt;
  const std::string candidate(address);
  in_addr ipv4{};
  in6_addr ipv6{};
  // The brackets choose the family: "::1:80" leaves a bare "::1", which is tried as IPv4 only and
  // refused.
  const bool isIpv4 = !bracketed && ::inet_pton(AF_INET, candidate.c_str(), &ipv4) == 1;
  const bool isIpv6 = bracketed && ::inet_pton(AF_INET6, candidate.c_str(), &ipv6) == 1;
  if (!isIpv4 && !isIpv6) return std::nullopt;
  return Endpoint{candidate, port};
}

bool hostAllowed(std::optional<std::string_view> host, const Endpoint& bound) {
  if (!host) return false;
  const std::string port = std::to_string(bound.port);
  const auto names = [&](std::string_view name) {
    const std::string withPort = std::string(name) + ":" + port;
    return *host == withPort || (bound.port == 80 && *host == name);
  };
  if (isLoopback(bound.address) && (names("127.0.0.1") || names("localhost") || names("[::1]")))
    return true;
  return names(hostName(bound.address));
}

bool isRunFile(std::string_view name) {
  for (const std::string_view known : runFiles)
    if (name == known) return true;
  return false;
}

bool isRunName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  // Neither "/" nor "%" is in the set, so an accepted name stays a single path component.
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '=' || c == '+';
    if (!plain) return false;
  }
  return true;
}

Answer answerFor(std::string_view method, std::string_view target,
                 std::optional<std::string_view> host, const Endpoint& bound) {
  if (method != "GET" && method != "HEAD") return refused(405);
  if (!hostAllowed(host, bound)) return refused(403);
  // None of its names needs an escape: a path that holds one ("%2e%2e%2f", "%2f") names
  // nothing here, whatever it decodes to.
  const std::string_view path = target.substr(0, target.find('?'));
  if (path.find('%') != std::string_view::npos) return refused(404);
  if (path == "/") return served(Resource::page);
  if (path == "/watch.js") return served(Resource::script);
  if (path == "/watch.css") return served(Resource::style);
  if (path == "/favicon.ico") return served(Resource::icon);
  if (path == "/runs.json") return served(Resource::runs);
  constexpr std::string_view own = "/run/";
  if (path.substr(0, own.size()) == own) {
    const std::string_view file = path.substr(own.size());
    if (isRunFile(file)) return {200, Resource::runFile, "", std::string(file)};
    return refused(404);
  }
  constexpr std::string_view sweep = "/runs/";
  if (path.substr(0, sweep.size()) == sweep) {
    const std::string_view rest = path.substr(sweep.size());
    // The first slash ends the run's name: "/runs/a/b/state.json" gives "a" and "b/state.json",
    // which is no run file, and "/runs//state.json" gives an empty name.
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return refused(404);
    const std::string_view run = rest.substr(0, slash);
    const std::string_view file = rest.substr(slash + 1);
    if (isRunName(run) && isRunFile(file))
      return {200, Resource::runFile, std::string(run), std::string(file)};
  }
  return refused(404);
}

}  // namespace tavo::watch
