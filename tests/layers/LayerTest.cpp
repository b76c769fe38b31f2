// The layers of docs/ARCHITECTURE.md, checked on the source tree: no
// include runs up the layers (platform -> engine and settings -> command line
// -> window logic -> front ends -> program), no GUI toolkit is included outside the front ends, and no
// one outside platform/ reaches into platform/common, posix or win32. A
// failure names the file and the line.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Ranked from the bottom up; the two front ends share a rank and may not
// include each other.
enum class TLayer { Platform, Engine, Settings, Cli, Logic, Qt, Win32, App };

// A higher number lies higher. Layers that share a rank are siblings: Violation lets neither
// include the other, so the engine and the settings (both 1) are kept apart just as the two front
// ends (both 4) are.
int Rank(TLayer layer) {
  switch (layer) {
    case TLayer::Platform: return 0;
    case TLayer::Engine:
    case TLayer::Settings: return 1;
    case TLayer::Cli: return 2;
    case TLayer::Logic: return 3;
    case TLayer::Qt:
    case TLayer::Win32: return 4;
    case TLayer::App: return 5;
  }
  // Reached only by a value outside the enumeration. With no default in the switch, a compiler
  // that warns about unhandled enumerators can still point here when a layer is added.
  return 0;
}

// Violation puts these words on both sides of "may not include", so each must read as a noun
// phrase with its article.
const char* NameOf(TLayer layer) {
  switch (layer) {
    case TLayer::Platform: return "the platform layer";
    case TLayer::Engine: return "the engine";
    case TLayer::Settings: return "the settings";
    case TLayer::Cli: return "the command line";
    case TLayer::Logic: return "the window's logic";
    case TLayer::Qt: return "the Qt front end";
    case TLayer::Win32: return "the Win32 front end";
    case TLayer::App: return "the program entry";
  }
  return "";
}

// substr cuts the count down to the text's length, so a text shorter than the prefix compares
// unequal instead of being read past its end.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The layer of a path relative to the source tree; none for what is no
// product code (tests, benchmarks).
std::optional<TLayer> LayerOf(std::string_view path) {
  if (StartsWith(path, "platform/")) return TLayer::Platform;
  if (StartsWith(path, "engine/")) return TLayer::Engine;
  if (StartsWith(path, "settings/")) return TLayer::Settings;
  if (StartsWith(path, "cli/")) return TLayer::Cli;
  // The two front ends must be tried before plain "ui/": after it, "ui/qt/MainWindow.h" would
  // count as the window's logic. Any other folder below ui/ does count as logic.
  if (StartsWith(path, "ui/qt/")) return TLayer::Qt;
  if (StartsWith(path, "ui/win32/")) return TLayer::Win32;
  if (StartsWith(path, "ui/")) return TLayer::Logic;
  if (StartsWith(path, "app/")) return TLayer::App;
  return std::nullopt;
}

// The window headers of Win32; <windows.h> itself is also the platform
// layer's way to the system.
bool IsWin32WindowHeader(std::string_view header) {
  static constexpr std::string_view kHeaders[] = {"commctrl.h", "commdlg.h",  "shellapi.h",
                                                  "shlobj.h",   "shobjidl.h", "uxtheme.h",
                                                  "windowsx.h", "winuser.h",  "objbase.h"};
  return std::find(std::begin(kHeaders), std::end(kHeaders), header) != std::end(kHeaders);
}

bool IsQtHeader(std::string_view header) {
  // The second letter tells Qt's names from others: "QString" passes by its capital S, "QtCore" by
  // the "Qt" prefix. The size is checked first because header[1] is read, and the cast keeps a
  // negative char out of isupper.
  return header.size() > 1 && header[0] == 'Q' &&
         (std::isupper(static_cast<unsigned char>(header[1])) || StartsWith(header, "Qt"));
}

// What is wrong with one include of a file, or nothing. quoted: "..." rather
// than <...>.
std::optional<std::string> Violation(std::string_view file, std::string_view header, bool quoted) {
  const std::optional<TLayer> from = LayerOf(file);
  if (!from) return std::nullopt;
  if (quoted) {
    // Tried before the ranks, which would let this through: the engine (1) lies above the platform
    // (0), so by rank alone it could include "platform/posix/UniqueFd.h".
    if (StartsWith(header, "platform/common/") || StartsWith(header, "platform/posix/") ||
        StartsWith(header, "platform/win32/")) {
      if (*from != TLayer::Platform) return "only the platform layer may include its system folders";
      return std::nullopt;
    }
    const std::optional<TLayer> to = LayerOf(header);
    // A quoted name that starts with no layer's folder, such as a bare "Dpi.h", has no rank to
    // compare and is let through.
    if (!to) return std::nullopt;
    // From ui/A.cpp (3), "ui/qt/MainWindow.h" (4) runs up and is refused, while "cli/Switches.h"
    // (2) runs down and passes. At equal rank only the layer itself is allowed, so ui/qt may
    // include ui/qt but not ui/win32.
    if (Rank(*to) > Rank(*from) || (Rank(*to) == Rank(*from) && *to != *from))
      return std::string(NameOf(*from)) + " may not include " + NameOf(*to);
    return std::nullopt;
  }
  const bool frontEndOrApp = *from == TLayer::Qt || *from == TLayer::Win32 || *from == TLayer::App;
  if (IsQtHeader(header) && *from != TLayer::Qt && *from != TLayer::App)
    return "only the Qt front end and the program entry may include Qt";
  // Taking Qt out of frontEndOrApp leaves the Win32 front end and the program entry. The platform
  // is refused here too, even in platform/win32.
  if (IsWin32WindowHeader(header) && !(frontEndOrApp && *from != TLayer::Qt))
    return "only the Win32 front end and the program entry may include the Win32 window headers";
  if (header == "windows.h" && *from != TLayer::Platform && !(frontEndOrApp && *from != TLayer::Qt))
    return "only the platform layer and the Win32 front end may include <windows.h>";
  // The check above lets the whole platform layer pass. The layer does not tell platform/common
  // from platform/win32, so this one looks at the file's own path.
  if (header == "windows.h" && *from == TLayer::Platform && !StartsWith(file, "platform/win32/"))
    return "only platform/win32 of the platform layer may include <windows.h>";
  return std::nullopt;
}

// Every forbidden include of a file's text, as "file:line: include: why".
std::vector<std::string> Check(std::string_view file, const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  // The number goes up in the loop's header, so lines skipped by continue are counted too and the
  // reported number is the file's own.
  for (int number = 1; std::getline(lines, line); ++number) {
    // Blanks may stand before the '#' and after it, as in "#  include". A commented-out include
    // begins with '/' and is skipped.
    const std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    const std::size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
    const std::size_t open = line.find_first_of("\"<", word + 7);
    // An include that names a macro has neither a quote nor a '<' and cannot be judged from the
    // text.
    if (open == std::string::npos) continue;
    const std::size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    if (close == std::string::npos) continue;
    // For #include "ui/FmMain.h" open is 9 and close is 21, so 21 - 9 - 1 = 11 characters are
    // taken, without the quotes.
    const std::string header = line.substr(open + 1, close - open - 1);
    if (const std::optional<std::string> why = Violation(file, header, line[open] == '"'))
      found.push_back(std::string(file) + ":" + std::to_string(number) + ": " + line.substr(hash) + ": " +
                      *why);
  }
  return found;
}

// One include line (Text) as if it stood in File, which is never opened: Check needs only the
// path's spelling. Forbidden says whether one finding or none is expected.
struct CheckCase {
  const char* Rule;
  const char* File;
  const char* Text;
  bool Forbidden;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside CheckCase. Failures
// then show the rule instead of the struct's bytes.
void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.Rule; }

class LayerRuleTest : public testing::TestWithParam<CheckCase> {};

TEST_P(LayerRuleTest, FindsWhatRunsAgainstTheLayers) {
  const CheckCase& row = GetParam();
  const std::vector<std::string> found = Check(row.File, std::string("// a file\n") + row.Text + "\n");
  if (!row.Forbidden) {
    EXPECT_TRUE(found.empty()) << row.Rule << ": " << (found.empty() ? "" : found.front());
    return;
  }
  // Must stop the test here, since front() of an empty vector is undefined.
  ASSERT_EQ(found.size(), 1u) << row.Rule;
  EXPECT_TRUE(StartsWith(found.front(), std::string(row.File) + ":2: ")) << found.front();
}

// Allowed rows matter as much as forbidden ones: they catch a rule that has grown too wide.
const CheckCase kCheckCases[] = {
    {"the engine includes the platform", "engine/A.cpp", "#include \"platform/Path.h\"", false},
    {"the engine includes the window's logic", "engine/A.cpp", "#include \"ui/FmMain.h\"", true},
    {"the platform includes the engine", "platform/common/A.cpp", "#  include \"engine/TCopyFiles.h\"", true},
    {"the logic includes a front end", "ui/A.cpp", "#include \"ui/qt/MainWindow.h\"", true},
    {"a front end includes the other", "ui/qt/A.cpp", "#include \"ui/win32/Dpi.h\"", true},
    {"a front end includes the logic", "ui/win32/A.cpp", "#include \"ui/FmMain.h\"", false},
    {"the program includes a front end", "app/main.cpp", "#include \"ui/qt/MainWindow.h\"", false},
    {"the engine reaches into platform/posix", "engine/A.cpp", "#include \"platform/posix/UniqueFd.h\"",
     true},
    {"the logic reaches into platform/common", "ui/A.cpp", "#include \"platform/common/SearchMask.h\"", true},
    {"the platform uses its own folders", "platform/posix/A.cpp", "#include \"platform/posix/FdIo.h\"",
     false},
    {"Qt in the logic", "ui/A.cpp", "#include <QString>", true},
    {"Qt in the engine", "engine/A.h", "#include <QtCore>", true},
    {"Qt in the Qt front end", "ui/qt/A.cpp", "#include <QLineEdit>", false},
    {"the common controls in the platform", "platform/win32/A.cpp", "#include <commctrl.h>", true},
    {"windows.h in the logic", "ui/A.cpp", "#include <windows.h>", true},
    {"windows.h in portable platform code", "platform/common/A.cpp", "#include <windows.h>", true},
    {"windows.h in the Win32 platform", "platform/win32/WindowsApi.h", "#include <windows.h>", false},
    {"windows.h in the Win32 front end", "ui/win32/A.h", "#include <windows.h>", false},
    {"the command line includes the engine", "cli/A.cpp", "#include \"engine/Backup.h\"", false},
    {"the command line includes the window's logic", "cli/A.cpp", "#include \"ui/FmMain.h\"", true},
    {"the window's logic includes the command line", "ui/A.cpp", "#include \"cli/Switches.h\"", false},
    {"the engine includes the command line", "engine/A.cpp", "#include \"cli/Run.h\"", true},
    {"the engine includes the settings", "engine/A.cpp", "#include \"settings/Settings.h\"", true},
    {"Qt in the command line", "cli/A.cpp", "#include <QCoreApplication>", true},
    {"windows.h in the command line", "cli/A.cpp", "#include <windows.h>", true},
    {"the C++ library anywhere", "engine/A.cpp", "#include <vector>", false},
    {"tests are not product code", "tests/engine/A.cpp", "#include \"platform/posix/UniqueFd.h\"", false},
};

INSTANTIATE_TEST_SUITE_P(Table, LayerRuleTest, testing::ValuesIn(kCheckCases));

TEST(LayerTest, ProductCodeKeepsToItsLayers) {
  const std::filesystem::path root = TARNIVOX_SOURCE_DIR;
  // A wrong root stops here with a clear message, before the folder iterators throw on a missing
  // path.
  ASSERT_TRUE(std::filesystem::is_directory(root / "engine")) << "no source tree at " << root;
  std::vector<std::string> found;
  // These folders must keep step with the prefixes in LayerOf: a layer missing here is never
  // scanned, and one missing there passes unchecked.
  for (const char* folder : {"platform", "engine", "settings", "cli", "ui", "app"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // Forward slashes on every system, as LayerOf's prefixes have them. With backslashes no file
      // would have a layer and the test would pass without checking anything.
      const std::string relative = entry.path().lexically_relative(root).generic_string();
      for (std::string& line : Check(relative, text.str())) found.push_back(std::move(line));
    }
  }
  // All findings go into one report, so a single run shows every include to mend.
  std::string report;
  for (const std::string& line : found) report += line + "\n";
  EXPECT_TRUE(found.empty()) << report;
}

}  // namespace
