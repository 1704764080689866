// Typing into a combo box's edit field at its caret, as a key or a backspace
// sent to the field would: the keypads of the dial page and the callback
// page type and delete where the caret stands, not at the end of the text.
// Texts are GBK; the field's positions count characters (a double-byte
// character is one).
#pragma once

#include <string>
#include <string_view>

class CComboBox;

// Replaces the selection, or inserts at the caret, with the text; the caret
// ends after it. Returns the new text of the field.
std::string TypeAtCaret(CComboBox& box, std::string_view gbk);
// Deletes the selection, or the character before the caret (nothing at the
// start of the text); the caret ends where the deleted part began. Returns
// true when the text changed.
bool BackspaceAtCaret(CComboBox& box);

// Byte offset in a GBK text of the character at the position (the text's
// size for a position at or past its end).
size_t GbkByteOffset(std::string_view gbk, int position);
