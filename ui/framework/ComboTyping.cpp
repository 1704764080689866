/*
 * Edits a combo box's text at its selection. Each call reads the whole text, maps the character
 * positions from GetEditSel to GBK byte offsets, splices the string and writes it back. The caret
 * is then placed by counting characters. A byte of 0x81 or above takes the next byte with it,
 * unless it is the last byte of the text.
 */
#include "ui/framework/ComboTyping.h"

#include "platform/ui/NativeCombo.h"

namespace {

int CharCount(std::string_view gbk)
{
    int n = 0;
    // Example: "ab" followed by one double-byte character is 4 bytes and counts as 3. The lead
    // byte skips its trail byte.
    for (size_t i = 0; i < gbk.size(); ++i, ++n)
        if (static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size())
            ++i;
    return n;
}

// The selection [start, end) in characters, start <= end.
void Selection(const CComboBox& box, int* start, int* end)
{
    const DWORD sel = box.GetEditSel();
    // The low word holds the start and the high word the end. A backward selection is swapped so
    // that start <= end.
    int a = static_cast<int>(sel & 0xFFFF), b = static_cast<int>(sel >> 16);
    if (a > b)
        std::swap(a, b);
    *start = a;
    *end = b;
}

} // namespace

size_t GbkByteOffset(std::string_view gbk, int position)
{
    size_t i = 0;
    for (int n = 0; n < position && i < gbk.size(); ++n)
        i += static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
    return i;
}

std::string TypeAtCaret(CComboBox& box, std::string_view gbk)
{
    std::string text = box.GetWindowText();
    int start = 0, end = 0;
    Selection(box, &start, &end);
    const size_t from = GbkByteOffset(text, start);
    const size_t to = GbkByteOffset(text, end);
    text.replace(from, to - from, gbk);
    box.SetWindowText(text);
    const int caret = start + CharCount(gbk);
    box.SetEditSel(caret, caret);
    return text;
}

bool BackspaceAtCaret(CComboBox& box)
{
    std::string text = box.GetWindowText();
    int start = 0, end = 0;
    Selection(box, &start, &end);
    // With no selection one character before the caret is removed. At position 0, or when the text
    // is empty, nothing changes.
    if (start == end) {
        if (start == 0 || text.empty())
            return false;
        --start;
    }
    const size_t from = GbkByteOffset(text, start);
    const size_t to = GbkByteOffset(text, end);
    // Both offsets clamp to the text's size, so positions at or past its end give from >= to and
    // nothing is erased.
    if (from >= to)
        return false;
    text.erase(from, to - from);
    box.SetWindowText(text);
    box.SetEditSel(start, start);
    return true;
}
