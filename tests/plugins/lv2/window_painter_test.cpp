// The help line's words: a hovered control's name and what it does, in the words of the port
// comments, also while its right-click menu is open.
#include "window_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/param_table.h"

namespace {

std::string Help(Hover hover, int32_t index, const ContextMenu& menu) {
  WindowView view{};
  view.menu = &menu;
  view.hover = hover;
  view.hoverIndex = index;
  char text[512];
  HelpText(view, text, sizeof text);
  return text;
}

TEST(WindowPainterTest, HelpNamesTheHoveredControl) {
  ContextMenu menu;
  menu.Init();
  for (int32_t c = 0; c < static_cast<int32_t>(kControlPorts); ++c) {
    SCOPED_TRACE(kParamSpecs[c].name);
    const std::string expected = std::string(kParamSpecs[c].name) + ": " + kParamDescriptions[c];
    EXPECT_EQ(Help(Hover::kControl, c, menu), expected);
    menu.control = c;
    EXPECT_EQ(Help(Hover::kMenuRow, 0, menu), expected) << "over its menu";
  }
  menu.Close();
  EXPECT_EQ(Help(Hover::kMenuRow, 0, menu), Help(Hover::kNothing, 0, menu))
      << "the row of a menu that just closed names nothing";
  EXPECT_NE(Help(Hover::kKeyboard, 60, menu).find("MIDI channel 1"), std::string::npos);
  EXPECT_NE(Help(Hover::kNothing, 0, menu), Help(Hover::kKeyboard, 60, menu));
}

}  // namespace
