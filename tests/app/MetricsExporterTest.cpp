// The metrics of a real run, as a monitoring site reads them: the file
// passes Prometheus' own check, and the node exporter's text-file collector,
// started on the loopback over the folder the run wrote into, serves the
// run's values. Skipped where those packages are not installed, and failed
// instead where the tools are required (TARNIVOX_REQUIRE_TOOLS=1, which the
// test command sets after installing them, or CI=true).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;

namespace {

// Makes one backup run over two small recordings with known sizes, then checks the metrics file it
// wrote in two ways: promtool lints it, and a live node exporter serves it back. FreeLoopbackPort
// supplies the port the exporter listens on, HttpGet polls that port, and Samples picks single
// metrics out of the answer. The backup must finish before the exporter is asked, because the
// first non-empty answer is kept and every later check reads that one scrape.
constexpr auto kDeadline = std::chrono::seconds(60);
const fs::path kPromtool = "/usr/bin/promtool";
const fs::path kNodeExporter = "/usr/bin/prometheus-node-exporter";

// A port on the loopback that nothing listens on just now.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port in address is still zero here, which makes the kernel choose a free one; getsockname
  // then reads back its number. If either call fails the result stays 0, which the test rejects.
  // The socket never listens and is closed again, so that the exporter can bind the port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// The body of GET path from the loopback port; empty when nothing answers.
std::string HttpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        response.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  const std::size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// The scraped samples of a metric: each line that begins with its name.
std::vector<std::string> Samples(const std::string& scrape, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(scrape);
  // The name must be followed by a brace or a space, so a longer metric name with the same
  // beginning does not match. HELP and TYPE lines start with # and drop out too.
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(name + "{") || line.starts_with(name + " ")) lines.push_back(line);
  return lines;
}

bool ToolsRequired() {
  const char* required = std::getenv("TARNIVOX_REQUIRE_TOOLS");
  const char* ci = std::getenv("CI");
  return (required != nullptr && std::string(required) == "1") ||
         (ci != nullptr && std::string(ci) == "true");
}

class MetricsExporter : public ProgramFixture {
 protected:
  MetricsExporter() : ProgramFixture("metrics") {}

  void SetUp() override {
    for (const fs::path& tool : {kPromtool, kNodeExporter}) {
      if (fs::exists(tool)) continue;
      // The test command and CI: there a missing tool is a set-up that went
      // wrong, not a machine that lacks it, and must not pass unseen.
      if (ToolsRequired())
        GTEST_FAIL() << tool << " is not installed, and the tests' tools are required here"
                     << " (TARNIVOX_REQUIRE_TOOLS=1 or CI=true; scripts/setup.sh installs it)";
      GTEST_SKIP() << tool << " is not installed (Debian: prometheus, prometheus-node-exporter)";
    }
    ProgramFixture::SetUp();
  }

  // What the node exporter serves over the folder; empty when it did not
  // answer.
  std::string Scrape(const fs::path& textfiles) {
    const int port = FreeLoopbackPort();
    if (port == 0) return "";
    RunningChild exporter(
        kNodeExporter,
        {"--web.listen-address=127.0.0.1:" + std::to_string(port), "--collector.disable-defaults",
         "--collector.textfile", "--collector.textfile.directory=" + textfiles.string()},
        env_, root_ / "capture");
    std::string scrape;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (scrape.empty() && exporter.Running() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      scrape = HttpGet(port, "/metrics");
    }
    if (scrape.empty()) ADD_FAILURE() << "the node exporter did not answer: " << exporter.ErrorSoFar();
    return scrape;
  }

  // Whether the README's alert fires for this scraped sample a day and a
  // half and a minute after the Unix epoch's first sample, by Prometheus' own
  // rule tester.
  bool ReadmeAlertFires(const std::string& sample) {
    const std::size_t open = sample.find('{');
    const std::size_t close = sample.rfind('}');
    if (open == std::string::npos || close == std::string::npos) return false;
    const std::string series = sample.substr(0, close + 1);
    const std::string value = sample.substr(sample.rfind(' ') + 1);
    std::string labels;
    std::istringstream pairs(sample.substr(open + 1, close - open - 1));
    for (std::string pair; std::getline(pairs, pair, ',');) {
      const std::size_t equals = pair.find('=');
      labels += "              " + pair.substr(0, equals) + ": " + pair.substr(equals + 1) + "\n";
    }
    std::ofstream(root_ / "rules.yml")
        << "groups:\n"
           "  - name: backup\n"
           "    rules:\n"
           "      - alert: BackupNotComplete\n"
           "        expr: time() - tarnivox_backup_last_complete_run_timestamp_seconds"
           " > 36 * 3600\n";
    std::ofstream(root_ / "rules-test.yml") << "rule_files: [rules.yml]\n"
                                               "evaluation_interval: 1m\n"
                                               "tests:\n"
                                               "  - interval: 1h\n"
                                               "    input_series:\n"
                                               "      - series: '"
                                            << series << "'\n        values: '" << value
                                            << "x40'\n"
                                               "    alert_rule_test:\n"
                                               "      - eval_time: 37h\n"
                                               "        alertname: BackupNotComplete\n"
                                               "        exp_alerts:\n"
                                               "          - exp_labels:\n"
                                            << labels;
    const ChildResult test =
        RunChild("/bin/sh",
                 {"-c", "cd \"$1\" && \"$0\" test rules rules-test.yml", kPromtool.string(), root_.string()},
                 env_, root_ / "capture", kDeadline);
    if (!(test.exited && test.exitStatus == 0)) std::cerr << test.Describe() << test.out << test.err;
    return test.exited && test.exitStatus == 0;
  }
};

TEST_F(MetricsExporter, ANodeExporterServesTheValuesOfTheRunJustMade) {
  WriteFileWithTime(source_ / "Chan1" / DayText(0) / "010000.wav", SampleBytes(1, 500),
                    LocalTime(0, 1, 0, 0, 0));
  WriteFileWithTime(source_ / "Chan1" / DayText(0) / "020000.wav", SampleBytes(2, 700),
                    LocalTime(0, 2, 0, 0, 0));
  const fs::path textfiles = root_ / "textfile";
  fs::create_directories(textfiles);
  const fs::path metrics = textfiles / "tarnivox_backup.prom";

  const ChildResult run =
      RunChild(TarnivoxProgram(),
               {source_.string(), destination_.string(), "/Maxage:3", "/Log:" + (root_ / "run.log").string(),
                "/Metrics:" + metrics.string(), "/ExitCode"},
               env_, root_ / "capture", kDeadline);
  ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  ASSERT_TRUE(fs::is_regular_file(metrics));

  const ChildResult check =
      RunChild("/bin/sh", {"-c", "\"$0\" check metrics < \"$1\"", kPromtool.string(), metrics.string()}, env_,
               root_ / "capture", kDeadline);
  EXPECT_TRUE(check.exited && check.exitStatus == 0) << check.Describe() << check.out;
  EXPECT_EQ(check.out + check.err, "") << "nothing for the linter to say";

  const std::string scrape = Scrape(textfiles);
  ASSERT_FALSE(scrape.empty());

  EXPECT_EQ(Samples(scrape, "node_textfile_scrape_error"),
            std::vector<std::string>{"node_textfile_scrape_error 0"});
  const auto valueOf = [&](const std::string& name) {
    const std::vector<std::string> lines = Samples(scrape, name);
    return lines.size() == 1 ? lines[0].substr(lines[0].rfind(' ') + 1)
                             : "(" + std::to_string(lines.size()) + " samples)";
  };
  EXPECT_EQ(valueOf("tarnivox_backup_files_copied"), "2") << scrape;
  EXPECT_EQ(valueOf("tarnivox_backup_bytes_copied"), "1200");
  EXPECT_EQ(valueOf("tarnivox_backup_file_errors"), "0");
  EXPECT_EQ(valueOf("tarnivox_backup_missing_day_folders"), "3") << "the three days before today have none";
  const std::vector<std::string> completed = Samples(scrape, "tarnivox_backup_outcome");
  ASSERT_EQ(completed.size(), 4u);
  for (const std::string& line : completed)
    EXPECT_EQ(line.ends_with(" 1"), line.find("outcome=\"completed\"") != std::string::npos) << line;
  const double ended = std::stod(valueOf("tarnivox_backup_last_run_timestamp_seconds"));
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_LE(now - ended, 120) << "the run's end, in Unix time";
  EXPECT_EQ(valueOf("tarnivox_backup_last_complete_run_timestamp_seconds"),
            valueOf("tarnivox_backup_last_run_timestamp_seconds"));
  EXPECT_NE(scrape.find("source=\"" + source_.string() + "\""), std::string::npos);
}

// A first night that fails (the recorder's share not mounted) has never
// completed: the series is there at 0, and the README's alert on its age
// fires for it, as it would not for a series that is missing.
TEST_F(MetricsExporter, TheFirstFailedRunsMetricsFireTheReadmesAlert) {
  const fs::path textfiles = root_ / "textfile";
  fs::create_directories(textfiles);
  const fs::path metrics = textfiles / "tarnivox_backup.prom";

  const ChildResult run =
      RunChild(TarnivoxProgram(),
               {source_.string(), destination_.string(), "/Maxage:3", "/Log:" + (root_ / "run.log").string(),
                "/Metrics:" + metrics.string(), "/ExitCode"},
               env_, root_ / "capture", kDeadline);
  ASSERT_TRUE(run.exited && run.exitStatus == 2) << run.Describe();

  const std::string scrape = Scrape(textfiles);
  ASSERT_FALSE(scrape.empty());
  EXPECT_EQ(Samples(scrape, "node_textfile_scrape_error"),
            std::vector<std::string>{"node_textfile_scrape_error 0"});
  const std::vector<std::string> lastComplete =
      Samples(scrape, "tarnivox_backup_last_complete_run_timestamp_seconds");
  ASSERT_EQ(lastComplete.size(), 1u) << scrape;
  EXPECT_TRUE(lastComplete[0].ends_with(" 0")) << lastComplete[0];
  EXPECT_TRUE(ReadmeAlertFires(lastComplete[0]));
}

}  // namespace
