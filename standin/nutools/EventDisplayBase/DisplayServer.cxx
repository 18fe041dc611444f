#include "nutools/EventDisplayBase/DisplayServer.h"
#include "nutools/EventDisplayBase/DisplayServerParse.h"

#include <utility>  // before asio: its awaitable header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <random>
#include <sstream>

#include "TCanvas.h"
#include "TList.h"
#include "TGWidgets.h"
#include "TTimer.h"
#include "TVirtualViewer3D.h"
#include "TVirtualX.h"
#include "nutools/EventDisplayBase/DisplayPage.h"
#include "nutools/EventDisplayBase/DisplayWindow.h"
#include "nutools/EventDisplayBase/NavState.h"

namespace evdb {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kMaxHeader = 8 * 1024;
constexpr size_t kMaxBody = 64 * 1024;
constexpr size_t kMaxFields = 32;
constexpr int kMaxUpdateCycles = 10;
constexpr int kReadTimeoutSeconds = 10;  // to read a request, and again to write its answer
// Open connections at most (each holds at most its request and its answer).
constexpr size_t kMaxConnections = 128;

std::string RandomToken() {
  std::random_device rd;
  std::string t;
  static const char* const kHex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) t += kHex[rd() % 16];
  return t;
}

}  // namespace

namespace detail {

int FromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UrlDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && FromHex(s[i + 1]) >= 0 && FromHex(s[i + 2]) >= 0) {
      out += static_cast<char>(FromHex(s[i + 1]) * 16 + FromHex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool ParseForm(std::string_view s, std::map<std::string, std::string>& out) {
  size_t start = 0;
  while (start <= s.size() && !s.empty()) {
    size_t end = s.find('&', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view pair = s.substr(start, end - start);
    if (!pair.empty()) {
      if (out.size() >= kMaxFields) return false;
      size_t eq = pair.find('=');
      out[UrlDecode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return true;
}

bool ParseInt(const std::string& s, long lo, long hi, long& value) {
  if (s.empty() || s.size() > 12) return false;
  char* end = nullptr;
  value = std::strtol(s.c_str(), &end, 10);
  return end && *end == '\0' && value >= lo && value <= hi;
}

Gate ParseTarget(std::string_view target, const std::string& token, std::string& path,
                 std::map<std::string, std::string>& query) {
  const size_t q = target.find('?');
  path = std::string(target.substr(0, q));
  query.clear();
  if (q != std::string_view::npos && !ParseForm(target.substr(q + 1), query)) return Gate::kTooManyFields;
  const auto t = query.find("t");
  return t != query.end() && t->second == token ? Gate::kOpen : Gate::kForbidden;
}

bool ParseWindowPath(const std::string& path, long& type, std::string& rest) {
  if (path.rfind("/w/", 0) != 0) return false;
  const size_t slash = path.find('/', 3);
  if (!ParseInt(path.substr(3, slash == std::string::npos ? std::string::npos : slash - 3), 0, 100000, type))
    return false;
  rest = slash == std::string::npos ? "" : path.substr(slash);
  return true;
}

}  // namespace detail

using namespace detail;

struct DisplayServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::string token;
  std::string url;
  int port = 0;
  double idleTimeout = 0;
  bool canSeek = false;
  bool navigated = false;
  unsigned run = 0, subrun = 0, event = 0;

  using Response = http::response<http::string_body>;

  Response Reply(http::status status, const std::string& type, std::string body) {
    Response res{status, 11};
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::connection, "close");
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
  }

  // Runs the timers and repaints every canvas, at most kMaxUpdateCycles rounds.
  void UpdateAll() {
    int cycle = 0;
    for (; cycle < kMaxUpdateCycles; ++cycle) {
      for (const auto& w : DisplayWindow::Windows())
        if (w->GetCanvas() && w->GetCanvas()->GetCanvas()) w->GetCanvas()->GetCanvas()->Update();
      if (TTimer::NumberPending() == 0) break;
      TTimer::RunPending();
    }
    if (cycle == kMaxUpdateCycles)
      std::cerr << "evdb::DisplayServer: the display did not settle after " << kMaxUpdateCycles
                << " update cycles; answering with the current state\n";
  }

  DisplayWindow* WindowOfType(long type) {
    for (const auto& w : DisplayWindow::Windows())
      if (w->TypeIndex() == type) return w.get();
    return nullptr;
  }

  std::string StateJSON() const {
    std::ostringstream s;
    s << "{\"run\":" << run << ",\"subrun\":" << subrun << ",\"event\":" << event
      << ",\"canSeek\":" << (canSeek ? "true" : "false") << ",\"windows\":[";
    bool first = true;
    for (const auto& w : DisplayWindow::Windows()) {
      s << (first ? "" : ",") << "{\"type\":" << w->TypeIndex() << ",\"name\":\""
        << GuiEscape(w->Name()) << "\"}";
      first = false;
    }
    s << "],\"types\":[";
    first = true;
    for (const auto& t : DisplayWindow::Types()) {
      s << (first ? "" : ",") << "\"" << GuiEscape(t.name) << "\"";
      first = false;
    }
    s << "]}";
    return s.str();
  }

  Response WindowEvent(DisplayWindow* w, const std::map<std::string, std::string>& f) {
    auto get = [&](const char* k) {
      auto it = f.find(k);
      return it == f.end() ? std::string() : it->second;
    };
    const std::string kind = get("kind");
    long id = 0, a = 0, b = 0, c = 0;
    if (kind == "canvas") {
      if (!ParseInt(get("type"), 0, 100, a) || !ParseInt(get("px"), -100000, 100000, b) ||
          !ParseInt(get("py"), -100000, 100000, c))
        return Reply(http::status::bad_request, "text/plain", "bad canvas event\n");
      TCanvas* canvas = w->GetCanvas() ? w->GetCanvas()->GetCanvas() : nullptr;
      if (canvas) canvas->HandleInput(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    } else if (kind == "rotate") {
      // A drag in a 3-D window: the pad's viewer turns its camera.
      if (!ParseInt(get("dx"), -100000, 100000, a) || !ParseInt(get("dy"), -100000, 100000, b))
        return Reply(http::status::bad_request, "text/plain", "bad rotation\n");
      TCanvas* canvas = w->GetCanvas() ? w->GetCanvas()->GetCanvas() : nullptr;
      if (canvas)
        for (TObject* obj : *canvas->GetListOfPrimitives())
          if (auto* pad = dynamic_cast<TPad*>(obj))
            if (auto* gl = dynamic_cast<TGLViewer*>(pad->GetViewer3D(""))) gl->Rotate(a, b);
    } else {
      if (!ParseInt(get("id"), 1, 1L << 40, id)) return Reply(http::status::bad_request, "text/plain", "bad id\n");
      TGWindow* widget = w->MainFrame()->FindWidget(static_cast<Window_t>(id));
      if (!widget) return Reply(http::status::not_found, "text/plain", "no such widget\n");
      if (kind == "click" || kind == "check") {
        if (auto* button = dynamic_cast<TGButton*>(widget)) button->Click();
      } else if (kind == "text") {
        if (auto* entry = dynamic_cast<TGTextEntry*>(widget)) entry->TypeAndReturn(get("text").c_str());
      } else if (kind == "scroll") {
        if (!ParseInt(get("pos"), -1000000, 1000000, a))
          return Reply(http::status::bad_request, "text/plain", "bad position\n");
        if (auto* bar = dynamic_cast<TGVScrollBar*>(widget)) bar->UserScroll(static_cast<int>(a));
      } else {
        return Reply(http::status::bad_request, "text/plain", "unknown event kind\n");
      }
    }
    // A widget that asked for a redraw of the event (slice steps) gets it now.
    if (NavState::Changed() && NavState::Which() == kRELOAD_EVENT) {
      NavState::ClearChanged();
      DisplayWindow::DrawAll();
    }
    UpdateAll();
    std::ostringstream boxes;
    boxes << "{\"boxes\":[";
    bool first = true;
    for (const auto& box : gVirtualX->TakeBoxes()) {
      boxes << (first ? "" : ",") << "[" << box.x1 << "," << box.y1 << "," << box.x2 << "," << box.y2 << "]";
      first = false;
    }
    boxes << "]}";
    return Reply(http::status::ok, "application/json", boxes.str());
  }

  Response Navigate(const std::map<std::string, std::string>& f) {
    auto it = f.find("action");
    const std::string action = it == f.end() ? "" : it->second;
    if (action == "next") {
      NavState::Set(kNEXT_EVENT);
    } else if (action == "reload") {
      NavState::Set(kRELOAD_EVENT);
    } else if (action == "quit") {
      NavState::Set(kQUIT_DISPLAY);
    } else if (action == "prev" && canSeek) {
      NavState::Set(kPREV_EVENT);
    } else if (action == "goto" && canSeek) {
      long r = 0, e = 0;
      auto rr = f.find("run"), ee = f.find("event");
      if (rr == f.end() || ee == f.end() || !ParseInt(rr->second, 0, 0xffffffffL, r) ||
          !ParseInt(ee->second, 0, 0xffffffffL, e))
        return Reply(http::status::bad_request, "text/plain", "goto needs a run and an event number\n");
      NavState::SetTarget(static_cast<int>(r), static_cast<int>(e));
      NavState::Set(kGOTO_EVENT);
    } else {
      return Reply(http::status::bad_request, "text/plain", "unknown or unavailable navigation\n");
    }
    navRequested = true;
    return Reply(http::status::ok, "application/json", "{\"ok\":true}");
  }

  Response Handle(const http::request<http::string_body>& req) {
    std::string path;
    std::map<std::string, std::string> query;
    const Gate gate = ParseTarget(std::string_view(req.target().data(), req.target().size()), token, path, query);
    if (gate == Gate::kTooManyFields) return Reply(http::status::bad_request, "text/plain", "too many query fields\n");
    if (gate == Gate::kForbidden) return Reply(http::status::forbidden, "text/plain", "forbidden\n");

    const bool get = req.method() == http::verb::get, post = req.method() == http::verb::post;
    std::map<std::string, std::string> form;
    if (post && !ParseForm(req.body(), form))
      return Reply(http::status::bad_request, "text/plain", "too many form fields\n");

    if (get && path == "/") return Reply(http::status::ok, "text/html; charset=utf-8", DisplayPageHtml());
    if (get && path == "/state") return Reply(http::status::ok, "application/json", StateJSON());
    if (post && path == "/nav") return Navigate(form);
    if (post && path == "/open") {
      long type = -1;
      const bool ok = ParseInt(form["type"], 0, 1000, type)
                          ? DisplayWindow::OpenWindow(static_cast<int>(type))
                          : DisplayWindow::OpenWindow(form["name"]);
      if (!ok) return Reply(http::status::not_found, "text/plain", "no such window type\n");
      UpdateAll();
      return Reply(http::status::ok, "application/json", StateJSON());
    }
    // /w/N, /w/N/scene.json, /w/N/event
    if (path.rfind("/w/", 0) == 0) {
      long type = -1;
      std::string rest;
      if (!ParseWindowPath(path, type, rest)) return Reply(http::status::not_found, "text/plain", "not found\n");
      DisplayWindow* w = WindowOfType(type);
      if (!w) return Reply(http::status::not_found, "text/plain", "no such open window\n");
      if (get && rest.empty()) {
        std::ostringstream html;
        w->MainFrame()->Html(html);
        return Reply(http::status::ok, "text/html; charset=utf-8", html.str());
      }
      if (get && rest == "/scene.json" && w->GetCanvas() && w->GetCanvas()->GetCanvas())
        return Reply(http::status::ok, "application/json", w->GetCanvas()->GetCanvas()->SceneJSON());
      if (post && rest == "/event") return WindowEvent(w, form);
    }
    return Reply(http::status::not_found, "text/plain", "not found\n");
  }

  // ---- connections ----------------------------------------------------------------------
  // Every connection is read and answered asynchronously, and every handler runs inside Serve's
  // io.run_for on the framework's thread, one at a time: the display is only ever touched from
  // there, and no connection waits for another. Deadlines count the time spent serving, so a
  // request sent while the job works on the next event is not cut short by that work.
  struct Conn : std::enable_shared_from_this<Conn> {
    Impl& server;
    tcp::socket socket;
    boost::beast::flat_buffer buffer{kMaxHeader + kMaxBody};
    http::request_parser<http::string_body> parser;
    Response res;
    double since = 0;  // serving clock at the start of the current phase (reading, writing)
    bool writing = false, closed = false, navigates = false;

    Conn(Impl& s, tcp::socket sock) : server(s), socket(std::move(sock)) {
      parser.header_limit(kMaxHeader);
      parser.body_limit(kMaxBody);
    }

    void Close() {
      if (closed) return;
      closed = true;
      boost::system::error_code ec;
      socket.shutdown(tcp::socket::shutdown_both, ec);
      socket.close(ec);
    }

    void Start() {
      since = server.ServingClock();
      http::async_read(socket, buffer, parser,
                       [self = shared_from_this()](boost::system::error_code ec, size_t) { self->OnRead(ec); });
    }

    // Malformed or oversized input gets its error status and never reaches the display.
    void OnRead(boost::system::error_code ec) {
      if (closed) return;  // past its deadline, or pushed out by newer connections
      if (ec == http::error::body_limit)
        res = server.Reply(http::status::payload_too_large, "text/plain", "request too large\n");
      else if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
        res = server.Reply(http::status::request_header_fields_too_large, "text/plain", "header too large\n");
      else if (ec)
        res = server.Reply(http::status::bad_request, "text/plain", "malformed request\n");
      else {
        try {
          res = server.Handle(parser.get());
        } catch (const std::exception& e) {
          // The display never throws to the page: the error is answered and the job serves on.
          std::cerr << "evdb::DisplayServer: " << e.what() << "\n";
          res = server.Reply(http::status::internal_server_error, "text/plain", "the display failed on this request\n");
        }
        navigates = std::exchange(server.navRequested, false);
        server.lastRequest = std::chrono::steady_clock::now();
      }
      writing = true;
      since = server.ServingClock();
      http::async_write(socket, res,
                        [self = shared_from_this()](boost::system::error_code, size_t) { self->OnWritten(); });
    }

    void OnWritten() {
      Close();
      res = {};
      // The job goes on once the page has its answer to the navigation.
      if (navigates) {
        server.navigated = true;
        server.io.stop();
      }
    }
  };

  std::list<std::weak_ptr<Conn>> conns;  // oldest first
  bool navRequested = false;
  std::chrono::steady_clock::time_point lastRequest;
  double served = 0;  // seconds served before the current Serve call
  std::chrono::steady_clock::time_point serveStart;
  bool serving = false;

  double ServingClock() const {
    return served + (serving ? std::chrono::duration<double>(std::chrono::steady_clock::now() - serveStart).count() : 0);
  }

  void Accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) {
        // Out of descriptors or the like: try again shortly rather than spin.
        if (ec == asio::error::operation_aborted) return;
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([this](boost::system::error_code e) {
          if (!e) Accept();
        });
        return;
      }
      Sweep();
      if (conns.size() >= kMaxConnections) {
        // Full: the oldest connection still waiting for its request makes room (an idle one
        // must not keep the page out); if every one is being answered, the new one is refused.
        auto oldest = std::find_if(conns.begin(), conns.end(), [](const std::weak_ptr<Conn>& w) {
          auto c = w.lock();
          return c && !c->writing;
        });
        if (oldest == conns.end()) {
          boost::system::error_code e;
          socket.close(e);
          Accept();
          return;
        }
        oldest->lock()->Close();
        conns.erase(oldest);
      }
      auto conn = std::make_shared<Conn>(*this, std::move(socket));
      conns.push_back(conn);
      conn->Start();
      Accept();
    });
  }

  // Connections past their deadline are closed; finished ones leave the list.
  void Sweep() {
    const double now = ServingClock();
    for (auto it = conns.begin(); it != conns.end();) {
      auto c = it->lock();
      if (c && !c->closed && now - c->since > kReadTimeoutSeconds) c->Close();
      if (!c || c->closed)
        it = conns.erase(it);
      else
        ++it;
    }
  }

  asio::steady_timer retry{io};
};

DisplayServer::DisplayServer(int port, const std::string& addressFile, double idleTimeoutSeconds, bool canSeek)
    : fImpl(std::make_unique<Impl>()) {
  fImpl->idleTimeout = idleTimeoutSeconds;
  fImpl->canSeek = canSeek;
  fImpl->token = RandomToken();
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  fImpl->acceptor.open(loopback.protocol());
  fImpl->acceptor.set_option(asio::socket_base::reuse_address(true));
  fImpl->acceptor.bind(loopback);
  fImpl->acceptor.listen();
  fImpl->port = fImpl->acceptor.local_endpoint().port();
  fImpl->Accept();
  fImpl->url = "http://127.0.0.1:" + std::to_string(fImpl->port) + "/?t=" + fImpl->token;
  std::cerr << "evdb::DisplayServer: serving the display at " << fImpl->url << "\n";
  if (!addressFile.empty()) {
    std::ofstream out(addressFile);
    out << fImpl->url << "\n";
    if (!out) std::cerr << "evdb::DisplayServer: cannot write the address to " << addressFile << "\n";
  }
}

DisplayServer::~DisplayServer() = default;

void DisplayServer::SetEventId(unsigned run, unsigned subrun, unsigned event) {
  fImpl->run = run;
  fImpl->subrun = subrun;
  fImpl->event = event;
}

void DisplayServer::Serve(const art::Event&) {
  Impl& s = *fImpl;
  s.navigated = false;
  s.UpdateAll();
  s.lastRequest = std::chrono::steady_clock::now();
  s.serveStart = s.lastRequest;
  s.serving = true;
  s.io.restart();
  // Short steps, so that deadlines and the idle time-out are looked at between them.
  while (!s.navigated) {
    s.io.run_for(std::chrono::milliseconds(100));
    if (s.navigated) break;
    s.Sweep();
    if (s.idleTimeout > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.lastRequest).count() > s.idleTimeout) {
      std::cerr << "evdb::DisplayServer: no request for " << s.idleTimeout << " s: going on to the next event\n";
      NavState::Set(kNEXT_EVENT);
      break;
    }
  }
  s.served = s.ServingClock();
  s.serving = false;
}

const std::string& DisplayServer::Url() const { return fImpl->url; }
int DisplayServer::Port() const { return fImpl->port; }

}  // namespace evdb
