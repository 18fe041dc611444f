#include "Messenger/Messenger.h"

#include <log4cpp/LayoutAppender.hh>
#include <log4cpp/OstreamAppender.hh>
#include <log4cpp/PatternLayout.hh>

#include <iostream>

namespace genie {
namespace {

// Keeps the formatted lines while a capture is on (the lines still go to the console as well).
class CaptureAppender : public log4cpp::LayoutAppender {
public:
  CaptureAppender() : log4cpp::LayoutAppender("genie-capture") {}
  void close() override {}
  bool fOn = false;
  std::vector<std::string> fLines;

protected:
  void _append(const log4cpp::LoggingEvent& event) override {
    if (!fOn) return;
    std::string line = _getLayout().format(event);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    fLines.push_back(std::move(line));
  }
};

log4cpp::Layout* MakeLayout() {
  auto* layout = new log4cpp::PatternLayout();
  layout->setConversionPattern("%p %c : %m%n");
  return layout;
}

CaptureAppender& Capture() {
  static auto* appender = [] {
    auto* a = new CaptureAppender();
    a->setLayout(MakeLayout());
    return a;
  }();
  return *appender;
}

log4cpp::Appender& Console() {
  static auto* appender = [] {
    auto* a = new log4cpp::OstreamAppender("genie-console", &std::cout);
    a->setLayout(MakeLayout());
    return a;
  }();
  return *appender;
}

}  // namespace

Messenger* Messenger::Instance() {
  static Messenger* instance = new Messenger();
  return instance;
}

Messenger::Messenger() = default;

log4cpp::Category& Messenger::Make(const std::string& stream) {
  // Not additive, so the lines never reach appenders someone put on log4cpp's root as well.
  log4cpp::Category& cat = log4cpp::Category::getInstance(stream);
  cat.setAdditivity(false);
  cat.removeAllAppenders();
  cat.addAppender(Console());
  cat.addAppender(Capture());
  cat.setPriority(fDefault);
  fStreams.emplace(stream, &cat);
  return cat;
}

log4cpp::Category& Messenger::operator()(const char* stream) {
  auto it = fStreams.find(std::string_view(stream));
  return it != fStreams.end() ? *it->second : Make(stream);
}

void Messenger::SetPriorityLevel(const char* stream, log4cpp::Priority::Value priority) {
  (*this)(stream).setPriority(priority);
}

log4cpp::Priority::Value Messenger::PriorityLevel(const char* stream) const {
  auto it = fStreams.find(std::string_view(stream));
  return it != fStreams.end() ? it->second->getPriority() : fDefault;
}

void Messenger::StartCapture() {
  Capture().fLines.clear();
  Capture().fOn = true;
}

std::vector<std::string> Messenger::StopCapture() {
  Capture().fOn = false;
  std::vector<std::string> lines;
  lines.swap(Capture().fLines);
  return lines;
}

}  // namespace genie
