// The Win32 help window: its place and size, its text whole in the box, and
// the keys and buttons that end it.

#include <sstream>

#include "WindowFixture.h"
#include "cli/Help.h"
#include "ui/Dialogs.h"
#include "ui/win32/FmHelp.h"

namespace ui::win32::testing {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { TMessageLoop::ResetQuit(); }
  void TearDown() override {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  TFrmHelp help_{nullptr, cli::HelpText()};
};

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (const char16_t c : text) {
    if (c == u'\n')
      lines.emplace_back();
    else if (c != u'\r')
      lines.back() += c;
  }
  return lines;
}

TEST_F(HelpTest, ControlsSitWhereTheDesignPutsThem) {
  RECT client;
  ::GetClientRect(help_.Handle(), &client);
  const form::THelpDesign& design = form::kHelp;
  EXPECT_EQ(client.right, design.ClientSize.Width);
  EXPECT_EQ(client.bottom, design.ClientSize.Height);
  for (const auto& [control, place] :
       {std::pair{help_.Memo1(), design.Memo}, std::pair{help_.BtnOK(), design.Ok}}) {
    const RECT shown = PlaceInParent(control);
    EXPECT_EQ(shown.left, place.Left);
    EXPECT_EQ(shown.top, place.Top);
    EXPECT_EQ(shown.right - shown.left, place.Width);
    EXPECT_EQ(shown.bottom - shown.top, place.Height);
  }
  EXPECT_EQ(WindowText(help_.BtnOK()), design.OkCaption);
  EXPECT_EQ(WindowText(help_.Handle()), form::kTitle);

  const LONG_PTR style = ::GetWindowLongPtrW(help_.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "a fixed dialog, close box only";
  const LONG_PTR memoStyle = ::GetWindowLongPtrW(help_.Memo1(), GWL_STYLE);
  EXPECT_TRUE(memoStyle & ES_READONLY);
  EXPECT_FALSE(memoStyle & (WS_TABSTOP | WS_HSCROLL | WS_VSCROLL));
  EXPECT_TRUE(::GetWindowLongPtrW(help_.BtnOK(), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(HelpTest, EveryLineShowsWhole) {
  const std::vector<std::u16string> lines = Lines(WindowText(help_.Memo1()));
  EXPECT_EQ(lines, Lines(cli::HelpText())) << "the text as given, leading blanks and all";
  ASSERT_EQ(lines.size(), 15u);

  RECT room;  // where the box draws its text
  ::SendMessageW(help_.Memo1(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(help_.Memo1(), WM_GETFONT, 0, 0));
  for (const std::u16string& line : lines)
    EXPECT_LT(TextSize(font, line).cx, room.right - room.left) << Utf8(line) << " is cut";
  const int lineHeight = TextSize(font, u"Xg").cy;
  EXPECT_LE(static_cast<int>(lines.size()) * lineHeight, room.bottom - room.top) << "the last lines are cut";
  // Nothing scrolled out of sight.
  EXPECT_EQ(::SendMessageW(help_.Memo1(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(HelpTest, OkEnterEscAndTheCloseBoxEndIt) {
  // Each ender in turn, sent while the modal loop runs.
  const struct {
    const char* Rule;
    std::function<void(const TFrmHelp&)> Act;
    bool Ends;
  } cases[] = {
      {"Esc", [](const TFrmHelp& help) { ::PostMessageW(help.BtnOK(), WM_KEYDOWN, VK_ESCAPE, 0); }, true},
      {"OK", [](const TFrmHelp& help) { ::PostMessageW(help.BtnOK(), BM_CLICK, 0, 0); }, true},
      {"Enter", [](const TFrmHelp& help) { ::PostMessageW(help.BtnOK(), WM_KEYDOWN, VK_RETURN, 0); }, true},
      {"close box", [](const TFrmHelp& help) { ::PostMessageW(help.Handle(), WM_CLOSE, 0, 0); }, true},
  };
  for (const auto& row : cases) {
    row.Act(help_);
    // A quit message ends the modal loop whatever happens, so that a case
    // that does not end the window does not hang the test.
    ::PostQuitMessage(0);
    help_.ShowModal();
    const bool quitEnded = TMessageLoop::QuitRequested();
    TMessageLoop::ResetQuit();
    EXPECT_EQ(!quitEnded, row.Ends) << row.Rule;
    EXPECT_FALSE(::IsWindowVisible(help_.Handle())) << row.Rule;
  }
}

}  // namespace
}  // namespace ui::win32::testing
