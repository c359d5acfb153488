// The workbench's text fields: their widget ids, which do not depend on the window they are drawn
// in (the shell moves the keyboard focus to a field by its number), and the single-line and
// multi-line fields drawn under those ids. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbench/ui/rect.hpp"

namespace hv::ui {

// The widget id of the text field with this number: the id "text-field" with the number.
[[nodiscard]] std::uint32_t text_field_id(int number);

struct TextFieldResponse {
  bool changed = false;  // the text was edited in this frame
  bool entered = false;  // Enter (or the keypad's Enter) ended the editing in this frame
  bool deactivated = false;  // the field lost the keyboard focus in this frame
  Rect rect;
};

// A single-line field editing `text`, `width` points wide, showing `hint` while empty, at the
// cursor, under the widget id of its number.
TextFieldResponse single_line_field(int number, std::string_view hint, std::string& text,
                                    float width);

// A multi-line field of `rows` text rows and `width` points editing `text`, showing `hint`
// (which may hold line breaks) while empty, under the id `id` of the current window.
TextFieldResponse multi_line_field(const char* id, std::string_view hint, std::string& text,
                                   float width, int rows);

}  // namespace hv::ui
