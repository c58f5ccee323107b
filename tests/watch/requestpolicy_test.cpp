// What tavowatch answers, decided from a request's method, path and Host header alone.

#include "watch/requestpolicy.h"

#include <gtest/gtest.h>

namespace tavo::watch {
namespace {

const Endpoint loopback{"127.0.0.1", 8765};
const Endpoint network{"192.0.2.7", 8080};
// Held without brackets, as endpointOf gives an address; hostAllowed adds them before it compares
// with "[::1]:9000".
const Endpoint ipv6Loopback{"::1", 9000};

// The Host header is a valid one in each row, so the outcome hangs on method and path alone. The
// 404 rows hold near misses of served paths: dot segments, doubled slashes, a longer file name and
// escapes that would decode to a served name.
TEST(RequestPolicy, OnlyItsOwnNamesAreServed) {
  const struct {
    const char* method;
    const char* path;
    int status;
    Resource resource;
    // Filled only for "/runs/NAME/FILE"; a file under "/run/" belongs to the folder itself and
    // leaves this empty.
    const char* run;
    const char* file;
  } cases[] = {
      {"GET", "/", 200, Resource::page, "", ""},
      {"HEAD", "/", 200, Resource::page, "", ""},
      {"GET", "/watch.js", 200, Resource::script, "", ""},
      {"GET", "/watch.css", 200, Resource::style, "", ""},
      {"GET", "/favicon.ico", 200, Resource::icon, "", ""},
      {"GET", "/runs.json", 200, Resource::runs, "", ""},
      {"GET", "/run/state.json", 200, Resource::runFile, "", "state.json"},
      {"GET", "/run/map.bin", 200, Resource::runFile, "", "map.bin"},
      {"GET", "/run/series.csv", 200, Resource::runFile, "", "series.csv"},
      {"GET", "/run/clades.json", 200, Resource::runFile, "", "clades.json"},
      {"GET", "/runs/seed-1_mutation-10/state.json", 200, Resource::runFile, "seed-1_mutation-10",
       "state.json"},
      {"POST", "/", 405, Resource::none, "", ""},
      {"PUT", "/run/state.json", 405, Resource::none, "", ""},
      {"DELETE", "/run/state.json", 405, Resource::none, "", ""},
      {"OPTIONS", "/", 405, Resource::none, "", ""},
      {"GET", "/index.html", 404, Resource::none, "", ""},
      {"GET", "/run/", 404, Resource::none, "", ""},
      {"GET", "/run/state.json.lock", 404, Resource::none, "", ""},
      {"GET", "/run/../run/state.json", 404, Resource::none, "", ""},
      {"GET", "/run/../../etc/passwd", 404, Resource::none, "", ""},
      {"GET", "/runs/../state.json", 404, Resource::none, "", ""},
      {"GET", "/runs/./state.json", 404, Resource::none, "", ""},
      {"GET", "/runs/.hidden/state.json", 404, Resource::none, "", ""},
      {"GET", "/runs/a/b/state.json", 404, Resource::none, "", ""},
      {"GET", "/runs//state.json", 404, Resource::none, "", ""},
      {"GET", "/runs/a%2fb/state.json", 404, Resource::none, "", ""},
      {"GET", "/runs/seed-1/passwd", 404, Resource::none, "", ""},
      {"GET", "//run/state.json", 404, Resource::none, "", ""},
      {"GET", "/?run=seed-1", 200, Resource::page, "", ""},
      {"GET", "/run/state.json?x=1", 200, Resource::runFile, "", "state.json"},
      {"GET", "/run/%2e%2e%2fstate.json", 404, Resource::none, "", ""},
      {"GET", "/run/state%2ejson", 404, Resource::none, "", ""},
      {"GET", "/runs/seed-1%2fstate.json", 404, Resource::none, "", ""},
      {"GET", "/%72un/state.json", 404, Resource::none, "", ""},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.method) + " " + c.path;
    const Answer answer = answerFor(c.method, c.path, "127.0.0.1:8765", loopback);
    // EXPECT rather than ASSERT, so one wrong field does not hide the others or the rows after it.
    EXPECT_EQ(answer.status, c.status) << what;
    EXPECT_EQ(answer.resource, c.resource) << what;
    EXPECT_EQ(answer.run, c.run) << what;
    EXPECT_EQ(answer.file, c.file) << what;
  }
}

// Each host is tried against a bound endpoint, so the same name can pass for one and fail for
// another: "localhost" with the right port is accepted on loopback and refused on the network
// address.
TEST(RequestPolicy, TheHostHeaderNamesThisServer) {
  const struct {
    const char* host;  // nullptr: no header
    // A reference to one of the constants above, which outlive the table.
    const Endpoint& bound;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8765", loopback, true},
      {"localhost:8765", loopback, true},
      {"[::1]:8765", loopback, true},
      {"127.0.0.1:8766", loopback, false},
      {"localhost", loopback, false},
      {"evil.example:8765", loopback, false},
      {"localhost.evil.example:8765", loopback, false},
      {"127.0.0.1:8765.evil.example", loopback, false},
      {"", loopback, false},
      {nullptr, loopback, false},
      {"192.0.2.7:8080", network, true},
      {"127.0.0.1:8080", network, false},
      {"localhost:8080", network, false},
      {"tavo.example:8080", network, false},
      {"[::1]:9000", ipv6Loopback, true},
      {"localhost:9000", ipv6Loopback, true},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.host ? c.host : "(none)") + " at " + c.bound.address;
    // A string_view must not be built from a null pointer, so nullptr becomes nullopt. An empty
    // string stays a header that is present but empty; both are refused.
    const std::optional<std::string_view> host =
        c.host ? std::optional<std::string_view>(c.host) : std::nullopt;
    EXPECT_EQ(hostAllowed(host, c.bound), c.allowed) << what;
    // The same decision seen through answerFor: "GET /" is served once the host passes, so 403 can
    // only come from the host check.
    EXPECT_EQ(answerFor("GET", "/", host, c.bound).status, c.allowed ? 200 : 403) << what;
  }
}

// Accepted rows give the address without its brackets. "::1:80" fails for lack of brackets,
// "65536" is one past the highest port, and "080" has a leading zero while a plain "0" is taken.
TEST(RequestPolicy, BindTakesAnAddressAndAPort) {
  const struct {
    const char* text;
    std::optional<Endpoint> endpoint;
    // Compared only in rows that hold an endpoint; for the refused ones its value plays no part.
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8765", Endpoint{"127.0.0.1", 8765}, true},
      {"127.0.0.2:0", Endpoint{"127.0.0.2", 0}, true},
      {"[::1]:80", Endpoint{"::1", 80}, true},
      {"192.0.2.7:8080", Endpoint{"192.0.2.7", 8080}, false},
      {"[2001:db8::1]:8080", Endpoint{"2001:db8::1", 8080}, false},
      {"localhost:8765", std::nullopt, false},
      {"::1:80", std::nullopt, false},
      {"127.0.0.1", std::nullopt, false},
      {"127.0.0.1:", std::nullopt, false},
      {"127.0.0.1:65536", std::nullopt, false},
      {"127.0.0.1:080", std::nullopt, false},
      {"127.0.0.1:-1", std::nullopt, false},
      {":8080", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::optional<Endpoint> endpoint = endpointOf(c.text);
    // ASSERT, because the lines below dereference both optionals. A mismatch ends the whole test,
    // so later rows are not tried.
    ASSERT_EQ(endpoint.has_value(), c.endpoint.has_value()) << c.text;
    // Both sides are empty here, as just asserted, so a refused text has nothing more to compare.
    if (!endpoint) continue;
    EXPECT_EQ(endpoint->address, c.endpoint->address) << c.text;
    EXPECT_EQ(endpoint->port, c.endpoint->port) << c.text;
    EXPECT_EQ(isLoopback(endpoint->address), c.loopback) << c.text;
  }
}

}  // namespace
}  // namespace tavo::watch
