// evdb::DisplayServer: serves the open windows to a browser while the job waits between events
// (docs/event-display.md, "The display server"): HTTP/1.1 on 127.0.0.1 only, a random token
// required on every request, bounded request sizes and counts, the page compiled in, every
// text escaped. Connections are served asynchronously, all on the caller's thread inside Serve,
// each with its own deadline, so none waits for another. Serve returns once the user navigates
// (NavState) or the idle time-out passes.
#pragma once

#include <memory>
#include <string>

namespace art {
class Event;
}

namespace evdb {

class DisplayServer {
 public:
  /// Listens on 127.0.0.1:`port` (0 = a free one) and writes the page's URL to
  /// `addressFile` when it is not empty.
  DisplayServer(int port, const std::string& addressFile, double idleTimeoutSeconds, bool canSeek);
  ~DisplayServer();
  /// The event shown (for the page's navigation line).
  void SetEventId(unsigned run, unsigned subrun, unsigned event);
  /// Answers requests until one navigates (or the idle time-out: as "next").
  void Serve(const art::Event& event);
  /// "http://127.0.0.1:<port>/?t=<token>".
  const std::string& Url() const;
  int Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace evdb
