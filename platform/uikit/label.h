// UILabel: one text drawn in a font, colour and alignment inside its frame.
#pragma once

#include <string>

#include "platform/uikit/font.h"
#include "platform/uikit/view.h"

namespace uikit {

// NSTextAlignment
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Holds the text and its style. The setters only store their value: they send no event and do not
// touch the frame.
class Label : public View {
 public:
  explicit Label(Rect frame) : View(frame) {}
  ~Label() override;
  std::string_view kind() const override { return "label"; }

  // The reference is to the label's own string, so it shows later setText calls and must not
  // outlive the label.
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }

 private:
  std::string text_;
  // Together these defaults make a new label empty, 17 points, left-aligned and black.
  Font font_ = Font::systemFontOfSize(17);
  TextAlignment alignment_ = TextAlignment::Left;
  Color textColor_ = Color::blackColor();
};

}  // namespace uikit
