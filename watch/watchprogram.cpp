#include "watch/watchprogram.h"

#include <httplib.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <ctime>
#include <ostream>
#include <thread>

#include "shared/version.h"
#include "watch/pageassets.h"
#include "watch/requestpolicy.h"
#include "watch/runfolder.h"

namespace tavo::watch {

namespace {

struct Options {
  std::string folder;
  std::string bind;
  bool version = false;
};

// What every answer says: the page runs only its own script and style, talks only to this
// server, may not be framed, and nothing is cached (the files change all the time).
httplib::Headers securityHeaders() {
  return {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
       "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cache-Control", "no-store"},
  };
}

// The Date header, by which the page tells how long ago a run last wrote its state.
std::string httpDate() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

const char* typeOf(const std::string& file) {
  if (file == "map.bin") return "application/octet-stream";
  if (file == "series.csv") return "text/csv; charset=utf-8";
  return "application/json";
}

void answer(const httplib::Request& request, httplib::Response& response, const Endpoint& bound,
            const RunFolder& folder) {
  // The header's value is a copy that must outlive the view the decision reads.
  const std::optional<std::string> host =
      request.has_header("Host") ? std::optional<std::string>(request.get_header_value("Host"))
                                 : std::nullopt;
  const Answer decided =
      answerFor(request.method, request.target,
                host ? std::optional<std::string_view>(*host) : std::nullopt, bound);
  response.set_header("Date", httpDate());
  const auto say = [&](int status, const char* text) {
    response.status = status;
    response.set_content(text, "text/plain; charset=utf-8");
  };
  const auto give = [&](std::string_view body, const char* type) {
    response.status = 200;
    response.set_content(std::string(body), type);
  };
  switch (decided.status) {
    case 405: response.set_header("Allow", "GET, HEAD"); return say(405, "only GET and HEAD\n");
    case 403: return say(403, "this server answers to its own address only\n");
    case 404: return say(404, "not found\n");
    default: break;
  }
  switch (decided.resource) {
    case Resource::page: return give(page::indexHtml, "text/html; charset=utf-8");
    case Resource::script: return give(page::watchJs, "text/javascript; charset=utf-8");
    case Resource::style: return give(page::watchCss, "text/css; charset=utf-8");
    case Resource::icon: return give(page::faviconSvg, "image/svg+xml");
    case Resource::runs: return give(folder.runsJson(), "application/json");
    case Resource::runFile: {
      const std::optional<std::string> bytes = folder.read(decided.run, decided.file);
      if (!bytes) return say(404, "not found\n");
      return give(*bytes, typeOf(decided.file));
    }
    case Resource::none: break;
  }
  say(404, "not found\n");
}

// A request whose method the library does not know ("FOO") is answered 400 before any handler
// sees it; it is neither GET nor HEAD, so it gets what every other method gets.
httplib::Server::HandlerResponse refuseUnknownMethods(const httplib::Request& request,
                                                      httplib::Response& response) {
  if (response.status != 400 || request.method.empty() || request.method == "GET" ||
      request.method == "HEAD")
    return httplib::Server::HandlerResponse::Unhandled;
  response.status = 405;
  response.set_header("Allow", "GET, HEAD");
  response.set_content("only GET and HEAD\n", "text/plain; charset=utf-8");
  return httplib::Server::HandlerResponse::Handled;
}

// Ends the server on SIGINT, SIGTERM or SIGHUP: the signals are blocked in every thread and
// waited for in one.
class StopOnSignal {
 public:
  explicit StopOnSignal(httplib::Server& server) {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, wake}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this, &server] {
      int signal = 0;
      sigwait(&signals_, &signal);
      if (signal != wake) server.stop();
    });
  }
  ~StopOnSignal() {
    // The server stopped some other way: the waiter is woken by a signal of its own.
    pthread_kill(waiter_.native_handle(), wake);
    waiter_.join();
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  static constexpr int wake = SIGUSR1;
  sigset_t signals_{};
  std::thread waiter_;
};

}  // namespace

int runTavowatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app("Shows watched tavo batch runs live in a browser, read-only.", "tavowatch");
  Options options;
  app.add_option("DIR", options.folder,
                 "the folder a tavo batch run watches into, or a folder of such folders (a "
                 "sweep's)");
  app.add_option("--bind", options.bind,
                 "serve on ADDRESS:PORT instead of 127.0.0.1:8765 (an IPv6 address in "
                 "brackets; port 0: any free one)")
      ->type_name("ADDRESS:PORT");
  app.add_flag("--version", options.version, "print the version and exit");
  app.footer("See tavowatch(1).");
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    if (options.version) {
      out << versionLine("tavowatch") << '\n';
      return 0;
    }
    err << "tavowatch: " << error.what() << "\nTry 'tavowatch --help'.\n";
    return 2;
  }
  if (options.version) {
    out << versionLine("tavowatch") << '\n';
    return 0;
  }
  // Checked after the parse, so that an unknown option is named first.
  if (options.folder.empty()) {
    err << "tavowatch: DIR is required\nTry 'tavowatch --help'.\n";
    return 2;
  }
  Endpoint bound;
  if (!options.bind.empty()) {
    const std::optional<Endpoint> given = endpointOf(options.bind);
    if (!given) {
      err << "tavowatch: invalid value for --bind: '" << options.bind
          << "' (ADDRESS:PORT, e.g. 127.0.0.1:8765 or [::1]:8765)\n";
      return 2;
    }
    bound = *given;
    // The Host header a browser sends names one address; "any address" names none.
    if (bound.address == "0.0.0.0" || bound.address == "::") {
      err << "tavowatch: --bind " << options.bind
          << ": name the one address to serve on (this machine's address on that network)\n";
      return 2;
    }
  }
  std::optional<RunFolder> folder;
  try {
    folder.emplace(options.folder);
  } catch (const std::runtime_error& error) {
    err << "tavowatch: " << error.what() << '\n';
    return 1;
  }
  if (!isLoopback(bound.address)) {
    err << "tavowatch: warning: serving on " << bound.address
        << ", not on loopback: whoever reaches this machine there sees the runs\n";
  }

  httplib::Server server;
  // No connection is kept between two requests: a viewer costs a thread only while it asks.
  server.set_keep_alive_max_count(1);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_payload_max_length(4096);
  server.set_default_headers(securityHeaders());
  server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, bound, *folder);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse(refuseUnknownMethods));
  const int port = bound.port == 0
                       ? server.bind_to_any_port(bound.address)
                       : (server.bind_to_port(bound.address, bound.port) ? bound.port : -1);
  if (port < 0) {
    err << "tavowatch: cannot serve on " << bound.address << ":" << bound.port
        << " (in use, or not this machine's address)\n";
    return 1;
  }
  bound.port = port;
  const std::string host =
      bound.address.find(':') != std::string::npos ? "[" + bound.address + "]" : bound.address;
  out << "tavowatch: serving " << options.folder << " at http://" << host << ":" << port << "/"
      << std::endl;
  const StopOnSignal stop(server);
  server.listen_after_bind();
  return 0;
}

}  // namespace tavo::watch
