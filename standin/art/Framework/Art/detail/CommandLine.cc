#include "art/Framework/Art/detail/CommandLine.h"

#include "cetlib_except/exception.h"

#include <cstdlib>
#include <fstream>

namespace art::detail {
  namespace {
    long
    toLong(std::string const& opt, std::string const& v)
    {
      char* end = nullptr;
      long const n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0')
        throw UsageError("option " + opt + " needs an integer, not \"" + v + "\"");
      return n;
    }

    /// Sets `key` (dotted) in `top`, creating the tables on the way.
    template <class T>
    void
    setNested(fhicl::ParameterSet& top, std::string const& key, T const& value)
    {
      auto const dot = key.find('.');
      if (dot == std::string::npos) {
        top.put_or_replace(key, value);
        return;
      }
      std::string const head = key.substr(0, dot);
      auto sub = top.get<fhicl::ParameterSet>(head, {});
      setNested(sub, key.substr(dot + 1), value);
      top.put_or_replace(head, sub);
    }
  } // namespace

  std::string
  usage()
  {
    return "Usage: art -c <config.fcl> [options] [input files]\n"
           "  -c, --config F        job configuration (looked up on FHICL_FILE_PATH, then .)\n"
           "  -s, --source F        input file (repeatable)\n"
           "  -S, --source-list L   file holding input file names, one a line\n"
           "  -o, --output F        output event file\n"
           "  -T, --TFileName F     file of the TFileService (enables it)\n"
           "  -n, --nevts N         events to process (-1: all)\n"
           "      --nskip N         events to skip\n"
           "  -e, --estart N        first event number of EmptyEvent\n"
           "      --process-name P  process name\n"
           "      --config-out F    write the processed configuration to F and run\n"
           "      --debug-config F  write the processed configuration to F and exit\n"
           "      --debug           enable debug messages for every module\n"
           "      --trace           report every transition of the event loop\n"
           "  -h, --help            this text\n";
  }

  CommandLine
  parseCommandLine(int argc, char** argv)
  {
    CommandLine cl;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string opt = args[i];
      std::string value;
      bool inlineValue = false;
      if (opt.rfind("--", 0) == 0) {
        if (auto const eq = opt.find('='); eq != std::string::npos) {
          value = opt.substr(eq + 1);
          opt = opt.substr(0, eq);
          inlineValue = true;
        }
      }
      auto next = [&]() -> std::string {
        if (inlineValue)
          return value;
        if (i + 1 >= args.size())
          throw UsageError("option " + opt + " needs a value");
        return args[++i];
      };
      if (opt == "-h" || opt == "--help")
        cl.help = true;
      else if (opt == "-c" || opt == "--config")
        cl.configFile = next();
      else if (opt == "-s" || opt == "--source")
        cl.sources.push_back(next());
      else if (opt == "-S" || opt == "--source-list") {
        std::string const list = next();
        std::ifstream in(list);
        if (!in)
          throw UsageError("cannot read the source list " + list);
        for (std::string line; std::getline(in, line);) {
          auto const b = line.find_first_not_of(" \t");
          if (b == std::string::npos || line[b] == '#')
            continue;
          auto const e = line.find_last_not_of(" \t\r");
          cl.sources.push_back(line.substr(b, e - b + 1));
        }
      }
      else if (opt == "-o" || opt == "--output")
        cl.output = next();
      else if (opt == "-T" || opt == "--TFileName")
        cl.tfileName = next();
      else if (opt == "-n" || opt == "--nevts")
        cl.maxEvents = toLong(opt, next());
      else if (opt == "--nskip")
        cl.skipEvents = toLong(opt, next());
      else if (opt == "-e" || opt == "--estart")
        cl.firstEvent = toLong(opt, next());
      else if (opt == "--process-name")
        cl.processName = next();
      else if (opt == "--config-out")
        cl.configOut = next();
      else if (opt == "--debug-config")
        cl.debugConfig = next();
      else if (opt == "--debug")
        cl.debug = true;
      else if (opt == "--trace")
        cl.trace = true;
      else if (!opt.empty() && opt[0] == '-')
        throw UsageError("unknown option " + opt);
      else
        cl.sources.push_back(opt);
    }
    if (!cl.help && cl.configFile.empty())
      throw UsageError("no configuration file given (-c)");
    if (cl.maxEvents < -2 || (cl.maxEvents == -2 && false))
      throw UsageError("-n needs a number of events, or -1 for all");
    return cl;
  }

  void
  applyCommandLine(CommandLine const& cl, fhicl::ParameterSet& config)
  {
    if (!cl.processName.empty())
      config.put_or_replace("process_name", cl.processName);
    if (!cl.sources.empty()) {
      if (!config.has_key("source.module_type"))
        setNested(config, "source.module_type", std::string("RootInput"));
      setNested(config, "source.fileNames", cl.sources);
    }
    if (cl.maxEvents != -2)
      setNested(config, "source.maxEvents", cl.maxEvents);
    if (cl.skipEvents >= 0)
      setNested(config, "source.skipEvents", cl.skipEvents);
    if (cl.firstEvent >= 0)
      setNested(config, "source.firstEvent", cl.firstEvent);
    if (!cl.tfileName.empty())
      setNested(config, "services.TFileService.fileName", cl.tfileName);
    if (!cl.output.empty()) {
      auto const outputs = config.get<fhicl::ParameterSet>("outputs", {});
      auto const names = outputs.get_pset_names();
      if (names.size() > 1)
        throw cet::exception("Configuration")
          << "-o is ambiguous: the configuration has " << names.size() << " output modules\n";
      std::string const label = names.empty() ? "out" : names.front();
      if (names.empty())
        setNested(config, "outputs.out.module_type", std::string("RootOutput"));
      setNested(config, "outputs." + label + ".fileName", cl.output);
      // An explicit end_paths list must run the output too.
      if (names.empty() && config.has_key("physics.end_paths")) {
        auto ends = config.get<std::vector<std::string>>("physics.end_paths");
        setNested(config, "physics.injected_end_path", std::vector<std::string>{label});
        ends.push_back("injected_end_path");
        setNested(config, "physics.end_paths", ends);
      }
    }
  }
} // namespace art::detail
