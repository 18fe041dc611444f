#include "nutools/EventDisplayBase/DisplayServer.h"

#include "nutools/EventDisplayBase/NavState.h"

namespace evdb {

struct DisplayServer::Impl {
  std::string url;
  int port = 0;
};

DisplayServer::DisplayServer(int port, const std::string&, double, bool) : fImpl(std::make_unique<Impl>()) {
  fImpl->port = port;
}
DisplayServer::~DisplayServer() = default;
void DisplayServer::Serve(const art::Event&) { NavState::Set(kNEXT_EVENT); }
const std::string& DisplayServer::Url() const { return fImpl->url; }
int DisplayServer::Port() const { return fImpl->port; }

}  // namespace evdb
